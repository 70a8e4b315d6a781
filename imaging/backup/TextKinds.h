// TextKinds.h -- the kinds of text that windows and options files ask of a
// support (Support_Bloc::getText) or of a stream (getDescription). The
// numbers are shared by both and by every subclass.
#ifndef TARVELKIT_IMAGING_BACKUP_TEXT_KINDS_H
#define TARVELKIT_IMAGING_BACKUP_TEXT_KINDS_H

enum TextKind {
    kTextListTitle = 0,            // title of an element list
    kTextListRow = 1,              // the element's row in a choice list
    kTextShortName = 2,            // the support's name in a row
    kTextDestinationRow = 3,       // the row of the destination choice
    kTextIdentification = 4,       // the 39-column identification
    kTextDescription = 5,          // progress window and options-file description
    kTextDescriptionHead = 6,      // the part a partition takes from its disk
    kTextChoiceTitle = 7,
    kTextChoicePrompt = 8,
    kTextDestinationTitle = 10,
    kTextDestinationPrompt = 11,
    kTextDestinationHeading = 12,
    kTextOptionsComment = 13,      // a stream's comment at the head of an options file
    kTextSupportComment = 14,      // the support's part of that comment
    kTextVolumeLabel = 15,
    kTextChoiceHelp = 16,
    kTextSwapHelp = 17             // help of the swap-directory window
};

#endif

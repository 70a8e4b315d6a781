// FormatDateStub.h -- stand-in for the date text of the console module
// until it lands.
#ifndef TARVELKIT_FOUNDATION_FORMAT_DATE_STUB_H
#define TARVELKIT_FOUNDATION_FORMAT_DATE_STUB_H

char* formatDate(int day, int month, int year, bool fourDigits);

#endif

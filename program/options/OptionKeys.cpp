// OptionKeys.cpp -- the key table of the options file and the switch list
// of the command line.
#include "program/options/OptionKeys.h"

// Matched as prefixes of a line in this order: no key may begin another
// one placed after it.
const char* const kOptionKeys[kKeyCount] = {
    "lang=", "utf8=", "disk=", "stdaccess=", "floppy=", "device=", "raw_file=",
    "new_raw_file=", "main_part=", "ext_part=", "max_size=", "file=", "automatic_naming=",
    "def_level=", "mouse=", "check_drive=", "verify_disk_write=", "verify_file_write=",
    "verify_free_size=", "test_disk_size=", "filesystem=", "swap_dir=", "user_interface=",
    "quit=", "reboot=",
    "windows_disk=", "windows_floppy=", "windows_device=", "windows_raw_file=",
    "windows_main_part=", "windows_ext_part=", "windows_dir=", "part_letter=",
    "boot_disk=", "boot_floppy=", "boot_device=", "boot_raw_file=", "boot_main_part=",
    "boot_ext_part=", "boot_entry=", "boot_BCD_file=",
    "source_disk=", "source_floppy=", "source_device=", "source_raw_file=", "source_main_part=",
    "source_ext_part=",
    "dest_disk=", "dest_floppy=", "dest_device=", "dest_raw_file=", "dest_new_raw_file=",
    "dest_main_part=", "dest_ext_part=",
    "only_if_same=", "mount=", "gmt=", "ask_first_media=", "check_files_exist=", "max_mem_size=",
    "empty_files=", "no_crc=", "heads_sectors=", "fix_first_sector=", "fix_disk_number=", "beep=",
    "explore_script=", "log_file=", "cfg_file=", "nb_files=",
};

const char kSwitchList[] =
    "?|h|help|a|b|c|d|e|f|g|i|k|l|m|n|r|s|t|u|v|w|x|z|utf8|noutf8|nm|cm|pm|bui|cui|tui|buix|tuix|"
    "ncd|ncs|tds|nvd|vd|nvf|vf|term|beep|beep=|force|ff|fp|fd|fnc|cfg|nocrc";

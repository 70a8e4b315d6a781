// DriverInformation.h -- action 16: what the resident driver simulates.
#ifndef TARVELKIT_PROGRAM_ACTIONS_DRIVER_INFORMATION_H
#define TARVELKIT_PROGRAM_ACTIONS_DRIVER_INFORMATION_H

void showDriverInformation();

#endif

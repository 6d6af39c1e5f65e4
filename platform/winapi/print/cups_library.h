// The print scheduler's client library, loaded the first time a printer is
// looked up or a job is sent: it pulls in TLS, Kerberos and service
// discovery, which a run that never prints does not need at start.
#pragma once

#include <cups/cups.h>

namespace orvo::print {

struct CupsLibrary {
    decltype(&::cupsGetOption) cupsGetOption;
    decltype(&::cupsCopyDestInfo) cupsCopyDestInfo;
    decltype(&::cupsFreeDestInfo) cupsFreeDestInfo;
    decltype(&::cupsFindDestDefault) cupsFindDestDefault;
    decltype(&::cupsGetDestMediaByName) cupsGetDestMediaByName;
    decltype(&::cupsGetDestMediaDefault) cupsGetDestMediaDefault;
    decltype(&::ippGetString) ippGetString;
    decltype(&::ippGetResolution) ippGetResolution;
    decltype(&::ippGetValueTag) ippGetValueTag;
    decltype(&::cupsGetDests2) cupsGetDests2;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest;
    decltype(&::cupsFreeDests) cupsFreeDests;
    decltype(&::cupsSetServer) cupsSetServer;
    decltype(&::cupsAddOption) cupsAddOption;
    decltype(&::cupsFreeOptions) cupsFreeOptions;
    decltype(&::cupsPrintFile2) cupsPrintFile2;
    decltype(&::cupsGetFd) cupsGetFd;
};

// The loaded library (loaded on the first call, from any thread); null when
// it cannot be loaded, which counts as a system without printers.
const CupsLibrary* Cups();

}  // namespace orvo::print

// "PenvossPdf.ini" in the system's Windows folder, read for each capture.
#pragma once

namespace penvoss {

struct PadSettings {
    int compressionMode = 1;  // never below 1
    int saveAs = 1;
    int pdfPenWidth = 4;
    int justifyX = 50;
    int justifyY = 50;
    int justifyMode = 5;
};

PadSettings ReadPadSettings();

}  // namespace penvoss

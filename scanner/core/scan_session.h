// What scanning needs from a scanner session (SANE in scanner/scan, a
// fake in tests): the properties handed to the scanner, and the session.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scanner/image/page_image.h"

namespace imbrel {

// Result of Acquire: 1 success; kAcquireCancelled counts as success (the
// user stopped the scan); anything else is a failure.
constexpr int kAcquireSuccess = 1;
constexpr int kAcquireCancelled = -80;

struct ScanProperties {
    std::string source;        // device name, at most 35 characters
    int pixelType = 0;         // 0 black and white, 1 gray, 2 RGB
    int resolution = 100;      // dots per inch
    int frameWidth = 12240;    // 1/1440 inch
    int frameHeight = 15840;
    bool feeder = false;
    bool duplex = false;
    int duplexType = 1;        // 1 one pass, 2 two passes
};

// The page frame of a size index in 1/1440 inch (Letter for unknown indexes).
void FrameOfSize(int sizeIndex, int* width, int* height);

// Pixels a frame side covers at a resolution, rounded up: never a pixel
// short of the chosen size.
int FramePixels(int twips, int dpi);

// A frame side as SANE's fixed-point millimetres, rounded up so that the
// scanner delivers FramePixels(twips, dpi) pixels.
int FrameFixedMm(int twips, int dpi);

class ScanSession {
public:
    virtual ~ScanSession() = default;
    // A scanner library and at least one device.
    virtual bool IsAvailable() = 0;
    // Device names; false when they cannot be listed (*result says why).
    virtual bool EnumSources(std::vector<std::string>* names, int* result) = 0;
    // Opens the source and writes the properties; false on failure.
    virtual bool SetProperties(const ScanProperties& properties) = 0;
    // Scans: one image per start, the feeder until it is empty. perImage
    // gets each image and returns false to stop.
    virtual int Acquire(bool showDriverUi, const std::function<bool(PageImage&&)>& perImage) = 0;
    virtual void CloseSession() = 0;
};

}  // namespace imbrel

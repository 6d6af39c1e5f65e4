// The object an "imbrel -Embedding" process serves to its container: one
// document, without a window, reached through the control layer's
// out-of-process calls (load and save through a compound file's
// "Contents" stream, extent, picture, close).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace imbrel {

class CImbrelDoc;
class CImbrelSrvrItem;

// Error codes raised to the container.
constexpr int32_t kServerErrorClosed = 1;
constexpr int32_t kServerErrorStorage = 2;
constexpr int32_t kServerErrorAspect = 3;
constexpr int32_t kServerErrorWindow = 4;   // no in-place window could be made
constexpr int32_t kServerErrorCommand = 5;  // a command that is not in the menu in use, or disabled

// The content aspect's empty picture: an SVG of the extent whose user
// space is the item's window (origin 0, 0, extent 3000 by 3000, stretched).
std::string ItemPictureSvg(int cx, int cy, int windowCx, int windowCy);

class ImbrelDocumentServer : public orvo::com::DispatchObject {
public:
    ImbrelDocumentServer();
    ~ImbrelDocumentServer() override;

    // Names the type library lacks or members without a handler (empty when sound).
    std::vector<std::string> MemberProblems() const { return problems_; }

private:
    orvo::com::HResult Require(orvo::com::Invocation& call);

    std::unique_ptr<CImbrelDoc> doc_;
    std::unique_ptr<CImbrelSrvrItem> item_;
    std::vector<std::string> problems_;
};

// "-Embedding" or "-Automation" (also with "/", any letter case) among the arguments.
bool IsServerStart(const std::vector<std::string>& args);

// Serves one document on `fd` until the container releases it.
int ServeDocument(int fd = 0);

// A server start of the program: the start-up steps without windows, then
// one document served on standard input until the container lets it go.
// Standard output is the container's channel, so whatever the start-up
// prints goes to standard error instead.
int RunServerProcess(const std::vector<std::string>& args, const std::string& programPath);

}  // namespace imbrel

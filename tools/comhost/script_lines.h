// Where a script's lines come from. A file gives each line at once; a pipe
// or a terminal in windowed mode is read as its bytes arrive, so the window
// stays with the person (a click on a frame's button takes effect) while the
// next line has not come.
#pragma once

#include <iosfwd>
#include <string>

namespace comhost {

class ScriptLines {
public:
    enum class Next { Line, NotYet, End };
    virtual ~ScriptLines() = default;
    // The next whole line, without its line break; NotYet when none has
    // come yet, End when none will.
    virtual Next Take(std::string* line) = 0;
};

// Every line of a stream, waiting for each as reading does.
class StreamLines : public ScriptLines {
public:
    explicit StreamLines(std::istream& in) : in_(in) {}
    Next Take(std::string* line) override;

private:
    std::istream& in_;
};

// The lines of a descriptor, read without blocking: Take waits at most
// `waitMs` for more bytes. A last line without a line break still counts.
class DescriptorLines : public ScriptLines {
public:
    DescriptorLines(int fd, int waitMs) : fd_(fd), waitMs_(waitMs) {}
    Next Take(std::string* line) override;

private:
    int fd_;
    int waitMs_;
    std::string pending_;
    bool ended_ = false;
};

}  // namespace comhost

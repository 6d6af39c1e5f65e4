/*
 * Implements the served word-processor objects: one Application, with Documents and Document
 * objects made on request, all sharing one Session. Invoke looks each call up in the member table
 * for the generation derived from the configured version. It refuses and journals a call whose
 * member, argument count or argument types do not fit, and otherwise answers it and journals the
 * result. Documents.Open plays the next scenario line: steps before the first look run inside the
 * call, and the rest run on a user thread that counts read-only closes of the document through
 * inotify. mutex_ guards the folder, document and held locks; journalMutex_ guards only journal
 * writes.
 */
#include "tools/wordproc/word_standin.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/local_server.h"
#include "platform/winapi/file_lock.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "tools/wordproc/scenario.h"

namespace wordproc {

using orvo::com::DispId;
using orvo::com::HResult;
using orvo::com::Variant;
using orvo::com::VarType;

// Current-user registry key that holds Version, Scenario and Journal, plus the Opened counter that
// persists across processes.
const char kSettingsKey[] = "Software\\Orvo\\WordProcessor";

Settings ReadSettings() {
    using orvo::reg::Hive;
    Settings settings;
    // A missing Version leaves the Settings default. A missing Scenario or Journal becomes empty,
    // which turns off the scenario or the journal.
    if (auto text = orvo::reg::GetString(Hive::CurrentUser, kSettingsKey, "Version")) settings.version = *text;
    settings.scenarioFile = orvo::reg::GetString(Hive::CurrentUser, kSettingsKey, "Scenario").value_or("");
    settings.journalFile = orvo::reg::GetString(Hive::CurrentUser, kSettingsKey, "Journal").value_or("");
    return settings;
}

// atoi reads the leading number: "9.0" gives 9, "16.0" gives 11, and "7.0" or text without a
// number gives 0, the unknown generation.
int GenerationOf(const std::string& versionText) {
    const int major = std::atoi(versionText.c_str());
    if (major >= 8 && major <= 10) return major;
    return major >= 11 ? 11 : 0;
}

namespace {

// Set by Die before it exits; while it is true, main keeps the process paused, so the exiting
// thread is what ends it.
std::atomic<bool> dying{false};

// How a member wants its arguments.
enum class Arg {
    Bool,     // BOOL by value
    String,   // BSTR by value
    Long,     // I4 by value
    RefText,  // VARIANT by reference holding a string
    RefShort, // VARIANT by reference holding a 2-byte integer
    RefEmpty, // VARIANT by reference holding nothing
};

// One row of the dispatch table. The same name can appear in several rows, with different ids or
// argument lists for different generation ranges.
struct Member {
    const char* object;
    DispId id;
    unsigned kind;
    const char* name;
    std::vector<Arg> args;
    int fromGeneration = 0;  // 0: every generation
    int toGeneration = 99;
};

constexpr unsigned kGet = orvo::com::kInvokePropertyGet;
constexpr unsigned kPut = orvo::com::kInvokePropertyPut;
constexpr unsigned kCall = orvo::com::kInvokeMethod;

// Documents.Open's arguments in order; a generation takes the first 10, 12,
// 15 or 16.
const std::vector<Arg> kOpenArgs = {
    Arg::RefText,  Arg::RefShort, Arg::RefShort, Arg::RefShort, Arg::RefText,  Arg::RefText,
    Arg::RefShort, Arg::RefText,  Arg::RefText,  Arg::RefShort, Arg::RefShort, Arg::RefShort,
    Arg::RefShort, Arg::RefShort, Arg::RefShort, Arg::RefText,
};

// count must not exceed 16, the size of kOpenArgs.
std::vector<Arg> OpenArgs(size_t count) { return {kOpenArgs.begin(), kOpenArgs.begin() + count}; }

const std::vector<Member>& WordMembers() {
    static const std::vector<Member> members = {
        {"Application", 23, kGet, "Visible", {}},
        {"Application", 23, kPut, "Visible", {Arg::Bool}},
        {"Application", 24, kGet, "Version", {}},
        {"Application", 6, kGet, "Documents", {}},
        {"Application", 3, kGet, "ActiveDocument", {}},
        {"Application", 91, kPut, "WindowState", {Arg::Long}},
        {"Application", 1105, kCall, "Quit", {Arg::RefShort, Arg::RefEmpty, Arg::RefEmpty}},
        {"Application", 357, kCall, "ChangeFileOpenDirectory", {Arg::String}},
        {"Application", 385, kCall, "Activate", {}},
        {"Application", 358, kCall, "Run", {Arg::String}, 8, 8},
        {"Application", 445, kCall, "Run", {Arg::String, Arg::String}, 9},
        {"Documents", 12, kCall, "Open", OpenArgs(10), 8, 8},
        {"Documents", 15, kCall, "Open", OpenArgs(12), 9, 9},
        {"Documents", 18, kCall, "Open", OpenArgs(15), 10, 10},
        {"Documents", 19, kCall, "Open", OpenArgs(16), 11},
        {"Document", 67, kPut, "AttachedTemplate", {Arg::RefText}},
    };
    return members;
}

// A version the stand-in does not know (0) answers only the members that
// come before the generation is known.
bool Serves(const Member& member, int generation) {
    // An unknown version gets the Visible, Version and other unrestricted rows, but no Run or
    // Open, since all of those rows start at generation 8 or later.
    if (generation == 0) return member.fromGeneration == 0;
    return generation >= member.fromGeneration && generation <= member.toGeneration;
}

// The type is checked on the dereferenced value. By-value kinds reject any reference, and the Ref
// kinds require an any-type reference.
bool Fits(Arg want, const Variant& arg) {
    const VarType held = arg.Dereferenced().type();
    switch (want) {
        case Arg::Bool: return !arg.IsByRef() && held == VarType::Bool;
        case Arg::String: return !arg.IsByRef() && held == VarType::BStr;
        case Arg::Long: return !arg.IsByRef() && held == VarType::I4;
        case Arg::RefText: return arg.IsAnyTypeRef() && held == VarType::BStr;
        case Arg::RefShort: return arg.IsAnyTypeRef() && held == VarType::I2;
        case Arg::RefEmpty: return arg.IsAnyTypeRef() && held == VarType::Empty;
    }
    return false;
}

std::string KindText(unsigned kind) {
    if (kind == kGet) return "get";
    if (kind == kPut) return "put";
    if (kind == kCall) return "call";
    return "kind " + std::to_string(kind);
}

std::string ArgsText(const std::vector<Variant>& args) {
    std::string text;
    for (const Variant& arg : args) {
        if (!text.empty()) text += ", ";
        // & marks an any-type reference, * any other reference, and no prefix a value.
        text += (arg.IsAnyTypeRef() ? "&" : arg.IsByRef() ? "*" : "") +
                orvo::com::DescribeVariant(arg.Dereferenced());
    }
    return text;
}

// Matches a letter followed by a colon, such as C:\docs; SetFolder maps such paths and uses any
// other path as given.
bool IsDrivePath(const std::string& text) {
    return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

// Everything the three objects share: settings, the open folder, the
// documents held, the journal and the "user" who acts on the documents.
class Session {
public:
    // settings_ is declared before generation_, so it is already initialized when GenerationOf
    // reads it. An unreadable scenario file leaves no lines, so every Open plays nothing.
    explicit Session(Settings settings) : settings_(std::move(settings)), generation_(GenerationOf(settings_.version)) {
        if (!settings_.scenarioFile.empty()) {
            std::string text;
            if (orvo::files::ReadFile(settings_.scenarioFile, &text)) scenario_ = ScenarioLines(text);
        }
    }
    // The user thread is stopped before the descriptors it may use are closed.
    ~Session() {
        StopUser();
        for (const auto& [name, fd] : held_) ::close(fd);
    }

    int generation() const { return generation_; }
    const std::string& version() const { return settings_.version; }
    bool quit() const { return quit_; }

    void Journal(const std::string& line) {
        std::lock_guard<std::mutex> lock(journalMutex_);
        // The file is opened per line in append mode, so each line goes after whatever is already
        // there, including lines from earlier processes.
        if (settings_.journalFile.empty()) return;
        const int fd = ::open(settings_.journalFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        orvo::files::WriteAll(fd, line + "\n");
        ::close(fd);
    }

    // Finds the member a call names on this generation; an answer other
    // than kOk refuses the call.
    HResult Check(const char* object, DispId id, unsigned kind, const std::vector<Variant>& args,
                  const Member** found, std::string* why) const {
        // Rows sharing object and id can differ in kind, as Visible's get and put do. The loop
        // stops at the first row whose kind matches; otherwise named is the last row with that id,
        // and the test below reports kMemberNotFound.
        const Member* named = nullptr;
        for (const Member& m : WordMembers()) {
            if (std::string(m.object) != object || m.id != id || !Serves(m, generation_)) continue;
            named = &m;
            if ((kind & m.kind) != 0) break;
        }
        if (!named || (kind & named->kind) == 0) {
            *why = "no such member on generation " + std::to_string(generation_);
            return orvo::com::kMemberNotFound;
        }
        *found = named;
        // found is set even when the arguments fail, so Invoke can name the member in the refusal
        // line.
        if (args.size() != named->args.size()) {
            *why = std::string(named->name) + " takes " + std::to_string(named->args.size()) + " arguments";
            return orvo::com::kBadParamCount;
        }
        for (size_t i = 0; i < args.size(); ++i) {
            if (!Fits(named->args[i], args[i])) {
                *why = "argument " + std::to_string(i + 1) + " has the wrong type";
                return orvo::com::kTypeMismatch;
            }
        }
        return orvo::com::kOk;
    }

    void SetFolder(const std::string& folder) {
        std::lock_guard<std::mutex> lock(mutex_);
        folder_ = IsDrivePath(folder) ? orvo::paths::MapWindowsPath(folder) : folder;
    }

    // Documents.Open: the next scenario line is played for this document.
    // False (with `why`) when the document cannot be opened.
    bool Open(const std::string& name, std::string* why) {
        // Any user thread from the previous document is stopped first, so at most one runs at a
        // time.
        StopUser();
        std::vector<Step> steps;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            raiseRun_ = false;
            const std::string path = Path(name);
            // A document this session holds under its own write lock still counts as openable.
            if (!orvo::files::CanOpenForReading(path) && !held_.count(path)) {
                *why = "This file could not be found or is in use: " + name;
                return false;
            }
            document_ = name;
            // Opened lives in the registry, so the Nth Open across all processes plays line N,
            // counting from 0. With three lines, the fourth Open plays nothing.
            const uint32_t opened =
                orvo::reg::GetDWord(orvo::reg::Hive::CurrentUser, kSettingsKey, "Opened").value_or(0);
            orvo::reg::SetDWord(orvo::reg::Hive::CurrentUser, kSettingsKey, "Opened", opened + 1);
            if (opened < scenario_.size()) {
                std::string error;
                // A bad line is journaled and played as no steps, and the Open still succeeds.
                if (!ParseScenarioLine(scenario_[opened], &steps, &error)) {
                    Journal("scenario error: " + error);
                    steps.clear();
                }
            }
        }
        size_t next = 0;
        for (; next < steps.size() && steps[next].kind != Step::Look; ++next) Play(steps[next]);
        if (next < steps.size()) {
            // Watched before the call answers, so the control's first look
            // after it is never missed.
            const std::filesystem::path file(Path(name));
            const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            // IN_CLOSE_NOWRITE on the folder reports closes of files that were not open for
            // writing; Watch filters them by name. If watching fails, the remaining steps are
            // dropped but Open still reports success.
            if (watch < 0 || ::inotify_add_watch(watch, file.parent_path().c_str(), IN_CLOSE_NOWRITE) < 0) {
                Journal("user cannot watch " + name);
                if (watch >= 0) ::close(watch);
                return true;
            }
            // The pipe is how StopUser wakes the thread from its untimed poll.
            if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
                ::close(watch);
                return true;
            }
            user_ = std::thread([this, watch, base = file.filename().string(),
                                 rest = std::vector<Step>(steps.begin() + next, steps.end())] {
                Watch(watch, base, rest);
                ::close(watch);
            });
        }
        return true;
    }

    bool RaisesOnRun() {
        std::lock_guard<std::mutex> lock(mutex_);
        return raiseRun_;
    }
    bool HasDocument() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !document_.empty();
    }

    void Quit() {
        StopUser();
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [name, fd] : held_) ::close(fd);
        held_.clear();
        quit_ = true;
    }

private:
    // folder_ starts empty, so before ChangeFileOpenDirectory a name resolves to "/name".
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    void Play(const Step& step) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string path = Path(document_);
        switch (step.kind) {
            case Step::Take: {
                // Taking a document that is already held reuses its descriptor instead of locking
                // the file a second time.
                const int fd = held_.count(path) ? held_[path] : orvo::files::OpenWithWriteLock(path);
                Journal(fd >= 0 ? "user takes " + document_ : "user cannot take " + document_);
                if (fd >= 0) held_[path] = fd;
                break;
            }
            case Step::Write: {
                const bool written = orvo::files::WriteFileAtomic(Path(step.name), step.text + "\r\n");
                Journal("user writes " + step.name + " \"" + orvo::com::EscapeText(step.text) + "\"" +
                        (written ? "" : " (failed)"));
                break;
            }
            case Step::Create: {
                const bool created = orvo::files::WriteFileAtomic(Path(step.name), "");
                Journal("user creates " + step.name + (created ? "" : " (failed)"));
                break;
            }
            case Step::Release: {
                const auto found = held_.find(path);
                if (found != held_.end()) {
                    ::close(found->second);
                    held_.erase(found);
                }
                Journal("user releases " + document_);
                break;
            }
            case Step::RaiseRun:
                raiseRun_ = true;
                break;
            case Step::Die:
                Die();
            case Step::Look:
                break;
        }
    }

    // A process that dies lets go of everything at once, but "dies" can only
    // be journaled before the end. So what anyone could see of it is dropped
    // first: the documents' locks, and the reading side of the connection (a
    // later call fails at once; a caller inside a call is answered by the
    // end itself, after the journal line). Whoever reads "dies" thus finds
    // the word processor gone, however long the exit itself takes.
    // Called with mutex_ held.
    [[noreturn]] void Die() {
        dying = true;
        for (const auto& [name, fd] : held_) ::close(fd);
        held_.clear();
        ::shutdown(kServedFd, SHUT_RD);
        // Journal locks journalMutex_, not mutex_, so it can run here while mutex_ is held.
        Journal("dies");
        ::_exit(3);
    }

    // The user's side: waits for the control's looks at the document (each
    // time it opened the document for reading and closed it again), then
    // plays the steps that follow them.
    void Watch(int watch, const std::string& base, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (step.kind != Step::Look) {
                Play(step);
                continue;
            }
            // Look N waits for N close events naming this file; one read may deliver several
            // events.
            int looks = 0;
            while (looks < step.count) {
                pollfd fds[2] = {{watch, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0) continue;
                // A byte on the stop pipe ends the thread without playing the remaining steps.
                if (fds[1].revents) return;
                alignas(inotify_event) char buffer[4096];
                const ssize_t got = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; got > 0 && at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len > 0 && base == event->name) ++looks;
                    // Each record is the fixed inotify_event header followed by len bytes of
                    // padded name, so this advances to the next record.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            Journal("user saw " + std::to_string(step.count) + (step.count == 1 ? " look" : " looks"));
        }
    }

    // Returns at once when no thread runs. Otherwise one byte wakes Watch, and the join waits for
    // any step it is playing to finish.
    void StopUser() {
        if (!user_.joinable()) return;
        const char wake = 1;
        if (::write(stopPipe_[1], &wake, 1) != 1) return;
        user_.join();
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
        // Resetting to -1 lets the next Open create a fresh pipe.
        stopPipe_[0] = stopPipe_[1] = -1;
    }

    const Settings settings_;
    const int generation_;
    std::vector<std::string> scenario_;
    std::mutex mutex_;
    std::mutex journalMutex_;
    std::string folder_;
    std::string document_;
    std::map<std::string, int> held_;  // path -> descriptor holding the write lock
    bool raiseRun_ = false;
    bool quit_ = false;
    std::thread user_;
    int stopPipe_[2] = {-1, -1};
};

// One of the three objects; each call is checked, journaled and answered.
class WordObject : public orvo::com::DispatchObject, public std::enable_shared_from_this<WordObject> {
public:
    // kind_ is kept as a raw pointer, so the string must outlive the object; every caller shown
    // passes a literal.
    WordObject(std::shared_ptr<Session> session, const char* kind) : session_(std::move(session)), kind_(kind) {}

    HResult GetIDsOfNames(const std::string& name, DispId* id) const override {
        const int generation = session_->generation();
        for (const Member& m : WordMembers()) {
            // Names match case-sensitively and the first serving row wins, so Visible resolves to
            // 23 for both get and put.
            if (Serves(m, generation) && kind_ == m.object && name == m.name) {
                *id = m.id;
                return orvo::com::kOk;
            }
        }
        return orvo::com::kUnknownName;
    }

    HResult Invoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result,
                   orvo::com::ExceptionInfo* error) override {
        const Member* member = nullptr;
        std::string why;
        std::string line = std::string(kind_) + " " + std::to_string(id) + " " + KindText(kind);
        const HResult checked = session_->Check(kind_, id, kind, args, &member, &why);
        if (member) line += " " + std::string(member->name);
        line += "(" + ArgsText(args) + ")";
        // After Quit, every call, even a well-formed one, is journaled and answered with
        // kServerDied.
        if (session_->quit()) {
            session_->Journal(line + " after Quit");
            return orvo::com::kServerDied;
        }
        if (orvo::com::Failed(checked)) {
            session_->Journal(line + " refused " + orvo::com::FormatResult(checked) + ": " + why);
            return checked;
        }
        // Only reached when Check returned kOk, so member is set and the argument count and types
        // match its row.
        const HResult hr = Answer(*member, args, result, &why);
        if (hr == orvo::com::kException) {
            error->code = 0x800A1000;
            error->source = "Word";
            error->description = why;
            session_->Journal(line + " raised: " + why);
        } else {
            // An empty result, as from puts and most calls, adds nothing to the journal line.
            session_->Journal(line + (result->type() == VarType::Empty ? "" : " = " + orvo::com::DescribeVariant(*result)));
        }
        return hr;
    }

private:
    HResult Answer(const Member& member, std::vector<Variant>& args, Variant* result, std::string* why) {
        const std::string name = member.name;
        if (name == "Visible") {
            // The put form stores the argument's truth value on this object, and the get form
            // returns it.
            if (member.kind == kGet) *result = Variant::Bool(visible_);
            else visible_ = args[0].IsTrue();
        } else if (name == "Version") {
            *result = Variant::BStr(session_->version());
        } else if (name == "Documents") {
            *result = Variant::Dispatch(std::make_shared<WordObject>(session_, "Documents"));
        } else if (name == "ActiveDocument") {
            if (!session_->HasDocument()) {
                *why = "This command is not available because no document is open.";
                return orvo::com::kException;
            }
            *result = Variant::Dispatch(std::make_shared<WordObject>(session_, "Document"));
        } else if (name == "ChangeFileOpenDirectory") {
            session_->SetFolder(args[0].bstr());
        } else if (name == "Quit") {
            session_->Quit();
        } else if (name == "Run") {
            // DisplayMessage never raises. Any other macro raises once raise-run has played for
            // the current document, and the next Open clears that flag.
            if (args[0].bstr() != "DisplayMessage" && session_->RaisesOnRun()) {
                *why = "Macro failed.";
                return orvo::com::kException;
            }
        } else if (name == "Open") {
            // Open's first argument arrives by reference, so it is dereferenced before bstr is
            // read.
            if (!session_->Open(args[0].Dereferenced().bstr(), why)) return orvo::com::kException;
        }
        return orvo::com::kOk;
    }

    std::shared_ptr<Session> session_;
    const char* kind_;
    bool visible_ = false;
};

}  // namespace

// Read by main after ServeObject returns.
bool Dying() { return dying; }

// Each call creates a new Session, so its folder, held documents and user thread belong to this
// Application alone; only the registry's Opened counter is shared.
std::shared_ptr<orvo::com::DispatchObject> MakeApplication(const Settings& settings) {
    return std::make_shared<WordObject>(std::make_shared<Session>(settings), "Application");
}

}  // namespace wordproc

// The document list and the edit engine: items from the page, the amend or
// addend question, opening each document in the word processor with its
// results file and toolbar template, watching it on timer 999 every 200 ms
// until the user is done, and reporting each outcome with OnCloseDoc.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "controls/signing/logic/nimbrex_properties.h"
#include "controls/signing/logic/nimbrex_status.h"
#include "controls/signing/logic/word_driver.h"

namespace nimbrex {

struct DocItem {
    std::string fileName;
    std::string title;
    std::string message;
    std::string key;
    std::string docAction;
    bool amendAddend = false;
    bool canEdit = false;
    bool viewOnly = false;
    std::string editMethod;
    std::string userAction;
    std::string notes1, notes2, notes3, notes4;
    std::string toolbar;
    std::string flags;
};

// The container's timers and waits, on its own thread and clock.
class ControlTimers {
public:
    virtual ~ControlTimers() = default;
    // False when the timer could not be set.
    virtual bool SetTimer(int id, int intervalMs, std::function<void()> tick) = 0;
    // False (with the system's error code) when it could not be killed.
    virtual bool KillTimer(int id, int* errorCode) = 0;
    virtual void Wait(int milliseconds) = 0;
};

// What the engine tells the page, besides status texts.
class EngineEvents {
public:
    virtual ~EngineEvents() = default;
    virtual void DoneList() = 0;
    virtual void CloseDoc(const std::string& fileName, const std::string& key, const std::string& docAction,
                          const std::string& editMethod, const std::string& userAction, const std::string& notes1,
                          const std::string& notes2, const std::string& notes3, const std::string& notes4,
                          const std::string& title) = 0;
    virtual void OpenUrl(const std::string& url, const std::string& title, const std::string& message) = 0;
    // The return-edit notes dialog; results in the EditNote properties.
    virtual void AskReturnEditNotes(const std::string& title) = 0;
};

constexpr int kEditTimerId = 999;
constexpr int kEditTimerIntervalMs = 200;

class EditEngine {
public:
    EditEngine(NimbrexProperties* properties, StatusReport* status, EngineEvents* events,
               WordDriver* word, ControlTimers* timers);

    bool AddDoc(DocItem item, bool second);
    bool EditList(bool closeWhenComplete, bool returnFile);
    bool ClearList();
    bool PauseEditList();
    bool ResumeEditList();
    // The page's own call: an automation failure reaches it as `error`.
    bool EditDocument(const std::string& fileName, const std::string& title, const std::string& message,
                      AutomationError* error);
    bool GetNextDoc();
    void EditTimerStep();

    // The word processor (StartWord and the rest).
    bool StartWord();
    bool StopWord();
    bool IsWordRunning() const { return word_->IsRunning(wordVersion_); }
    bool ShowWord(bool visible);
    int WordVersion() const { return wordVersion_; }

    bool Editing() const { return editing_; }

private:
    void KillEditTimer();
    AutomationError ShowWordMessage(const std::string& text);
    std::string WorkPath(const std::string& name) const;

    NimbrexProperties* p_;
    StatusReport* status_;
    EngineEvents* events_;
    WordDriver* word_;
    ControlTimers* timers_;

    std::deque<DocItem> list_;
    DocItem current_;
    std::string editFileName_;
    std::string editTitle_;
    bool editing_ = false;
    bool paused_ = false;
    bool inGetNextDoc_ = false;
    bool timerActive_ = false;
    bool wordSeenOpen_ = false;
    bool closeWhenComplete_ = false;
    bool returnFile_ = false;  // kept, never read
    bool wordVisible_ = false;
    int waitCount_ = 0;
    int wordVersion_ = 0;
};

}  // namespace nimbrex

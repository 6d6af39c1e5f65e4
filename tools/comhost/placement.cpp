/*
 * Gives comhost a placement without a display: a control sits on a recording site, and scripted
 * clicks, drags, moves, keys and leaves become mouse and key events handed straight to that site.
 * The site's size, focus and popup-menu requests and its property-change notices are printed as
 * lines. Popup menus take their answers from the queue that QueueMenuChoice fills, and screenshots
 * are refused with a reason.
 */
#include "tools/comhost/placement.h"

namespace comhost {

namespace com = orvo::com;

namespace {

class RecordingPlacement : public Placement {
public:
    explicit RecordingPlacement(Printer print) : Placement(std::move(print)) {}

    com::SiteBase& Place(std::shared_ptr<com::Control> control, const com::Rect& bounds) override {
        // Each Place makes a new site, and the assignment destroys any earlier one. Wiring comes
        // before Attach, so property changes reported while attaching are printed too.
        site_ = std::make_unique<PrintingSite>(this);
        Wire(*site_);
        site_->Attach(std::move(control), bounds);
        return *site_;
    }
    void Unplace() override { site_.reset(); }
    com::SiteBase* Site() override { return site_.get(); }

    bool Click(com::Point at, int button, bool twice) override {
        if (!site_) return false;
        com::MouseEvent event;
        event.button = button;
        event.at = at;
        event.kind = com::MouseEvent::Kind::Down;
        bool taken = site_->Mouse(event);
        event.kind = com::MouseEvent::Kind::Up;
        // The site's call comes first in each ||, so every event is delivered even after an
        // earlier one was taken. The result is true if any event was taken.
        taken = site_->Mouse(event) || taken;
        // A double click sends down, up, double-click and up: four events in all.
        if (twice) {
            event.kind = com::MouseEvent::Kind::DoubleClick;
            taken = site_->Mouse(event) || taken;
            event.kind = com::MouseEvent::Kind::Up;
            taken = site_->Mouse(event) || taken;
        }
        return taken;
    }
    bool Drag(const std::vector<com::Point>& points, int button) override {
        if (!site_ || points.empty()) return false;
        com::MouseEvent event;
        event.button = button;
        event.at = points.front();
        event.kind = com::MouseEvent::Kind::Down;
        bool taken = site_->Mouse(event);
        event.kind = com::MouseEvent::Kind::Move;
        for (size_t i = 1; i < points.size(); ++i) {
            event.at = points[i];
            taken = site_->Mouse(event) || taken;
        }
        event.kind = com::MouseEvent::Kind::Up;
        return site_->Mouse(event) || taken;
    }
    bool Move(com::Point at) override {
        if (!site_) return false;
        com::MouseEvent event;
        event.kind = com::MouseEvent::Kind::Move;
        event.at = at;
        return site_->Mouse(event);
    }
    bool Leave() override {
        if (!site_) return false;
        com::MouseEvent event;
        event.kind = com::MouseEvent::Kind::Leave;
        // Leave reports a point outside the control and returns true whatever the site does with
        // the event.
        event.at = com::Point{-1, -1};
        site_->Mouse(event);
        return true;
    }
    bool Key(int keyCode, uint32_t character, int shift) override {
        if (!site_) return false;
        com::KeyEvent event;
        event.shift = shift;
        event.keyCode = keyCode;
        // A keyCode of 0 sends neither key-down nor key-up. A nonzero character is typed as a Char
        // event only when the key-down was not taken.
        bool taken = keyCode != 0 && site_->Key(event);
        if (!taken && character != 0) {
            com::KeyEvent typed;
            typed.kind = com::KeyEvent::Kind::Char;
            typed.character = character;
            typed.shift = shift;
            taken = site_->Key(typed);
        }
        if (keyCode != 0) {
            event.kind = com::KeyEvent::Kind::Up;
            site_->Key(event);
        }
        return taken;
    }
    bool Screenshot(const std::string&, std::string* why) override {
        *why = "no window (run comhost --window)";
        return false;
    }

private:
    // Prints the requests a script cares about as they happen.
    class PrintingSite : public com::RecordingSite {
    public:
        // owner_ is the placement that owns this site through site_, so it outlives the site.
        explicit PrintingSite(RecordingPlacement* owner) : owner_(owner) {}
        int PopupMenu(const std::vector<com::MenuItem>& menu, com::Point at) override {
            return owner_->ChooseFromMenu(menu, at);
        }
        bool RequestSize(int width, int height) override {
            bool done = RecordingSite::RequestSize(width, height);
            // For example, a refused 100 by 50 request prints "site size 100 50 refused".
            owner_->print_("site size " + std::to_string(width) + " " + std::to_string(height) + (done ? "" : " refused"));
            return done;
        }
        bool RequestFocus() override {
            bool done = RecordingSite::RequestFocus();
            owner_->print_(std::string("site focus") + (done ? "" : " refused"));
            return done;
        }

    private:
        RecordingPlacement* owner_;
    };
    std::unique_ptr<PrintingSite> site_;
};

}  // namespace

Placement::~Placement() = default;

int Placement::ChooseFromMenu(const std::vector<com::MenuItem>& menu, com::Point at) {
    print_("site menu " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + com::DescribeMenu(menu));
    // With no queued answer the choice stays 0, which dismisses the menu.
    int choice = 0;
    if (!menuChoices_.empty()) {
        const std::string asked = menuChoices_.front();
        menuChoices_.pop_front();
        choice = com::ResolveMenuChoice(menu, asked);
        // A path that names nothing dismisses the menu: say so, or a typo
        // looks like a control that ignored its menu.
        if (choice == 0 && asked != "0") print_("site menu has no item \"" + com::EscapeText(asked) + "\"");
    }
    print_("site menu choice " + std::to_string(choice));
    return choice;
}

void Placement::Wire(com::SiteBase& site) {
    site.onPropertyChanged = [this](com::DispId id, const std::string& name) {
        // A change without a name prints its id; for example, id 7 gives "site changed #7".
        print_("site changed " + (name.empty() ? "#" + std::to_string(id) : name));
    };
}

std::unique_ptr<Placement> MakeRecordingPlacement(Placement::Printer print) {
    return std::make_unique<RecordingPlacement>(std::move(print));
}

}  // namespace comhost

// A local server program for the out-of-process tests: one object whose
// members take arrays and by-reference values of every type.
#include <unistd.h>

#include "platform/com/local_server.h"

namespace {

using namespace orvo::com;

// Fills a ParamInfo from its parts; element defaults to Variant when no element type is given, as
// in every call here.
ParamInfo Param(const char* name, VarType type, bool byRef, VarType element = VarType::Variant) {
    ParamInfo p;
    p.name = name;
    p.type = type;
    p.byRef = byRef;
    p.elementType = element;
    return p;
}

// What "Child" hands out: a counter that lives in the server.
class Counter : public DispatchObject {
public:
    Counter() {
        // The count is incremented before it is returned, so the first Next on a Counter gives 1
        // and later calls keep counting on the same object.
        table().AddMethod(Method(1, "Next", {}, VarType::I4), [this](Invocation& call) {
            call.SetResult(Variant::I4(++count_));
            return kOk;
        });
    }

private:
    int count_ = 0;
};

class ServedObject : public DispatchObject {
public:
    ServedObject() {
        auto& t = table();
        // Text gains a "+", an array grows by one element, and anything else becomes a double plus
        // one; if a value cannot become R8, the handler returns kTypeMismatch without calling
        // SetRef.
        t.AddMethod(Method(1, "Bump", {Param("value", VarType::Variant, true)}, VarType::Empty), [](Invocation& call) {
            Variant current = call.Arg(0).Dereferenced();
            if (current.type() == VarType::BStr) return call.SetRef(0, Variant::BStr(current.bstr() + "+"));
            if (current.type() == VarType::Array) {
                SafeArray grown = *current.array();
                // Keeps the lower bound and adds one element, so an array spanning 0..2 comes back
                // spanning 0..3.
                grown.Redim(grown.lowerBound(), grown.Count() + 1);
                return call.SetRef(0, Variant::Array(grown));
            }
            Variant number;
            if (Failed(ChangeType(current, VarType::R8, &number))) return kTypeMismatch;
            return call.SetRef(0, Variant::R8(number.r8() + 1));
        });
        t.AddMethod(Method(2, "Echo", {Param("value", VarType::Variant, false)}, VarType::Variant),
                    [](Invocation& call) {
                        call.SetResult(call.Arg(0));
                        return kOk;
                    });
        t.AddMethod(Method(3, "Item", {Param("items", VarType::Array, false), Param("index", VarType::I4, false)},
                           VarType::Variant),
                    [](Invocation& call) {
                        Variant item;
                        // The index is applied against the array's own bounds; a failed Get is
                        // raised as error 9 with a description instead of returning the raw
                        // result.
                        HResult hr = call.Arg(0).array()->Get(call.Arg(1).i4(), &item);
                        if (Failed(hr)) return call.Raise(9, "Item", "Subscript out of range");
                        call.SetResult(item);
                        return kOk;
                    });
        t.AddMethod(Method(4, "Pid", {}, VarType::I4), [](Invocation& call) {
            // Reports the serving process's id, which differs from the caller's when the object
            // runs in another process.
            call.SetResult(Variant::I4(getpid()));
            return kOk;
        });
        // The same counter every time, so proxies of one object share it.
        t.AddMethod(Method(6, "Child", {}, VarType::Dispatch), [this](Invocation& call) {
            call.SetResult(Variant::Dispatch(counter_));
            return kOk;
        });
        t.AddMethod(Method(5, "Hang", {}, VarType::Empty), [](Invocation&) {
            pause();  // until the test kills the process
            return kOk;
        });
    }

private:
    // Made once per ServedObject, so every Child call hands out this same pointer.
    std::shared_ptr<Counter> counter_ = std::make_shared<Counter>();
};

}  // namespace

// The program serves one ServedObject and exits with whatever ServeObject returns.
int main() { return ServeObject(std::make_shared<ServedObject>()); }

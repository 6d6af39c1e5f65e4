/*
 * Maps hardware-fault signals onto Windows-style exception codes and runs one process-wide filter
 * for them. SetUnhandledFaultFilter installs the handlers once, on an alternate stack, and swaps
 * the atomic filter pointer. OnFault builds a FaultRecord from the siginfo and the machine
 * context. It hands the record to the filter, or writes FormatFaultText to stderr when none is
 * set. It then either calls _exit or restores the default action and raises the signal again.
 * Writer and the fixed code table let the text be built without allocation inside the handler.
 */
#include "platform/winapi/fault_filter.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orvo::fault {

namespace {

// The pointer is atomic so the handler can read it while another thread swaps it, without a lock.
std::atomic<FaultFilter> g_filter{nullptr};
std::once_flag g_installed;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

struct CodeText {
    uint32_t code;
    const char* text;
};

constexpr CodeText kCodes[] = {
    {0xC0000005u, "Access Violation"},
    {0x80000002u, "Data Type Misalignment"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single Step"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Divide By Zero"},
    {0xC000008Fu, "Floating Point Inexact Result"},
    {0xC0000090u, "Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide By Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Privileged Instruction"},
    {0xC00000FDu, "Stack Overflow"},
    {0xC0000006u, "In Page Error"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Non Continuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0x80000001u, "Guard Page Violation"},
    {0xC0000008u, "Invalid Handle"},
    {0xC000013Au, "Control-C Exit"},
};

// A tiny signal-safe text builder.
struct Writer {
    char* buffer;
    size_t size;
    // length counts every character requested, including those that did not fit, so it can exceed
    // size; Finish clamps it.
    size_t length = 0;

    void Put(const char* text) {
        while (*text) PutChar(*text++);
    }
    void PutChar(char c) {
        // One byte is always kept spare for the NUL. Characters that do not fit are counted but
        // not stored.
        if (length + 1 < size) buffer[length] = c;
        ++length;
    }
    void Hex(uintptr_t value, int minDigits) {
        // Digits are collected least significant first and emitted in reverse; minDigits pads with
        // leading zeros, so 0xABCD with 8 gives 0000ABCD.
        char digits[2 * sizeof(uintptr_t)];
        int count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        } while (value != 0 && count < static_cast<int>(sizeof digits));
        for (int i = count; i < minDigits; ++i) PutChar('0');
        while (count > 0) PutChar(digits[--count]);
    }
    size_t Finish() {
        // A zero-size buffer receives nothing, not even a NUL.
        if (size == 0) return 0;
        // With size 10 and 14 characters requested, end is 9: nine characters, then the NUL.
        size_t end = length < size ? length : size - 1;
        buffer[end] = '\0';
        return end;
    }
};

// Answers 0 for any signal outside the list; FaultCodeText then reports 0 as Unknown.
uint32_t CodeOf(int signal, const siginfo_t* info) {
    switch (signal) {
        case SIGSEGV:
            return 0xC0000005u;
        case SIGBUS:
            // Only BUS_ADRALN counts as misalignment; any other bus error maps to the In Page
            // Error code.
            return info->si_code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
        case SIGILL:
            return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
        case SIGTRAP:
            return info->si_code == TRAP_TRACE ? 0x80000004u : 0x80000003u;
        case SIGFPE:
            switch (info->si_code) {
                case FPE_INTDIV: return 0xC0000094u;
                case FPE_INTOVF: return 0xC0000095u;
                case FPE_FLTDIV: return 0xC000008Eu;
                case FPE_FLTOVF: return 0xC0000091u;
                case FPE_FLTUND: return 0xC0000093u;
                case FPE_FLTRES: return 0xC000008Fu;
                case FPE_FLTSUB: return 0xC000008Cu;
                // Any other SIGFPE si_code falls back to Invalid Operation.
                default: return 0xC0000090u;
            }
        default:
            return 0;
    }
}

// Only x86-64 and AArch64 read the context. Elsewhere address stays 0, and accessKind is set from
// the page-fault error code only on x86-64 SIGSEGV.
void FillFromContext(FaultRecord* record, const void* context) {
    (void)context;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    record->address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    // Page-fault error code bit 1: the access was a write.
    if (record->signal == SIGSEGV) record->accessKind = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    record->address = static_cast<uintptr_t>(uc->uc_mcontext.pc);
#endif
}

void OnFault(int signal, siginfo_t* info, void* context) {
    // errno is saved and put back before the raise, so the handler leaves it as it found it.
    int savedErrno = errno;
    FaultRecord record;
    record.signal = signal;
    record.code = CodeOf(signal, info);
    record.dataAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    FillFromContext(&record, context);
    // For signals other than SIGSEGV, when the context gave no instruction address, si_addr is
    // used as the address.
    if (signal != SIGSEGV && record.address == 0) record.address = record.dataAddress;

    long answer = 0;
    if (FaultFilter filter = g_filter.load()) {
        answer = filter(record);
    } else {
        char text[256];
        // Passing 255 of the 256 bytes leaves at most 254 characters, so text[length] always has
        // room for the newline that replaces the NUL.
        size_t length = FormatFaultText(record, text, sizeof text - 1);
        text[length++] = '\n';
        ssize_t ignored = write(STDERR_FILENO, text, length);
        (void)ignored;
    }
    // Any answer other than 1, negative values included, goes on to the default action.
    if (answer == 1) _exit(128 + signal);
    // Let the signal end the process as it would have without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // SA_NODEFER leaves the signal unblocked inside the handler, so with SIG_DFL restored the
    // raise takes effect at once and the process ends by the original signal.
    raise(signal);
}

void InstallHandlers() {
    // The 64 KiB alternate stack is registered only for the thread that makes the first call,
    // since sigaltstack is per thread.
    static char stack[64 * 1024];
    stack_t alternate {};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

FaultFilter SetUnhandledFaultFilter(FaultFilter filter) {
    // call_once installs the handlers on the first call only; later calls just swap the pointer.
    std::call_once(g_installed, InstallHandlers);
    return g_filter.exchange(filter);
}

size_t FaultCodeText(uint32_t code, char* buffer, size_t size) {
    Writer out{buffer, size};
    for (const CodeText& known : kCodes) {
        if (known.code == code) {
            out.Put(known.text);
            return out.Finish();
        }
    }
    // A code missing from the table prints as eight hex digits, so 0 gives "Unknown (&H00000000)".
    out.Put("Unknown (&H");
    out.Hex(code, 8);
    out.Put(")");
    return out.Finish();
}

size_t FormatFaultText(const FaultRecord& record, char* buffer, size_t size) {
    Writer out{buffer, size};
    char text[64];
    // The 64-byte local buffer holds the longest table name and the Unknown form with room to
    // spare.
    FaultCodeText(record.code, text, sizeof text);
    out.Put(text);
    // Only an access violation gets the two addresses; any other code gives just its name.
    if (record.code == 0xC0000005u) {
        out.Put(": the instruction at '0x");
        out.Hex(record.address, 1);
        out.Put("' attempted to '");
        // Any nonzero accessKind is reported as a write.
        out.Put(record.accessKind == 0 ? "read" : "write");
        out.Put("' data at address '0x");
        out.Hex(record.dataAddress, 1);
        out.Put("'");
    }
    return out.Finish();
}

}  // namespace orvo::fault

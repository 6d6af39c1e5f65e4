// Out-of-process servers: an object whose class names a local server
// program lives in a process of its own, started for that object alone
// (argv, never a shell) and spoken to over a socket pair that is the
// program's standard input and output. An object a call answers (a
// collection, a document) stays in the server; the container gets a proxy
// for it. Releasing the object and every proxy it handed out ends the
// process; a server that dies makes every later call fail with
// kServerDied, never wait.
//
// A server program calls ServeObject with the object it serves.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace orvo::com {

// "The remote procedure call failed" / the object is disconnected.
constexpr HResult kServerDied = MakeResult(0x80010108);

// Starts argv[0] with argv (plus "-Embedding" and the class id when
// `clsid` is not empty) and answers the proxy object. kModuleNotFound when
// the program cannot be started.
HResult CreateLocalServerObject(const std::vector<std::string>& argv, const std::string& clsid,
                                std::shared_ptr<DispatchObject>* object);

// The process id behind a proxy made by CreateLocalServerObject (0 otherwise).
int LocalServerPid(const DispatchObject& object);

// A server whose process also runs a toolkit installs a wait that keeps
// the toolkit's loop turning until `fd` has data (or has closed); calls
// are then still handled one at a time on the serving thread. Without one
// the server blocks in its read.
void SetServeWait(std::function<void(int fd)> wait);

// Serves `object` on `fd` (a server program passes 0) until the container
// releases it or goes away. Answers the program's exit code.
int ServeObject(const std::shared_ptr<DispatchObject>& object, int fd = 0);

}  // namespace orvo::com

/*
 * Reads the base transfer password from the local-machine registry value, falling back to "" when
 * the value cannot be read.
 */
#include "controls/signing/logic/transfer_password.h"

#include "platform/winapi/registry.h"

namespace nimbrex {

const char kSecurityKey[] = "Software\\Orvo\\Security";
const char kTransferPasswordValue[] = "NimbrexTransferPassword";

std::string BaseTransferPassword() {
    return orvo::reg::GetString(orvo::reg::Hive::LocalMachine, kSecurityKey, kTransferPasswordValue).value_or("");
}

}  // namespace nimbrex

// What the command line and a launch token decide for one run of kelvor.
//
// Everything here works on a RunnerOptions record and the two texts the
// application object keeps for a self-replacement; nothing needs a window.
// A function that returns false means: the program ends now (its message,
// if any, has been shown).
#pragma once

#include <string>
#include <vector>

class RunnerOptions;

// The application's own copies of "--application" and
// "--supported_applications" (or the token's), handed on to a replacement.
struct HandOverTexts {
    std::string application;
    std::string supportedApplications;
};

// The fields of a "--createsession" text: title|host|user|default|select|overwrite.
struct CreateSessionRequest {
    std::string title;
    std::string host;
    std::string user;
    bool makeDefault = false;
    bool select = false;
    bool overwrite = false;
};

// The mask written in place of a password wherever one would be shown or
// logged: the same text whatever the password and its length.
extern const char kPasswordMask[];

// Reads the arguments after the program name, left to right, into the
// options. False ends the program: an option that needs a value came last
// (usage message shown), or "--createsession" was carried out without its
// select flag.
bool ParseCommandLine(const std::vector<std::string>& args, RunnerOptions& options, HandOverTexts& texts);

// "See documentation for valid options."
void ShowUsageError();

// host[:port[:...]] -> host, SERVER_NAME, and SERVER_PORT / port when given.
void ParseHostPort(const std::string& text, RunnerOptions& options);

CreateSessionRequest ParseCreateSessionText(const std::string& text);

// Writes the session of a "--createsession" text to the connection file that
// the options' shared-configuration flag selects now. Returns the select flag.
bool CreateSession(const std::string& text, RunnerOptions& options);

// Sweeps the token folder, loads the token named by the options' token id,
// applies it over the command line and deletes it. False ("Invalid token."
// shown) ends the program.
bool ApplyLaunchToken(RunnerOptions& options, HandOverTexts& texts);

// The arguments after the program name as logged at start-up: each followed
// by a blank, quoted when it holds a blank, the value after "--password"
// replaced by the mask.
std::string BuildLoggedCommandLine(const std::vector<std::string>& args);

// A token text made readable for the "dumptoken" diagnostic: 0x1C as "==",
// 0x1E as " ;; ", the value of "pass" masked.
std::string DumpTokenText(const std::string& tokenText);

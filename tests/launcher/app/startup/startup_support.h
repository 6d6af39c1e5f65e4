// Shared fixture of the start-up suite: fresh folders per test, message
// boxes written to a file instead of shown, and the connection files told
// which options they serve.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class RunnerOptions;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts of the message boxes shown so far (captions dropped unless asked).
    std::vector<std::string> Messages() const;
    std::vector<std::string> MessagesWithCaptions() const;
    // Answers for the next yes/no prompts: "yes", "no", ...
    void AnswerWith(const std::string& answers);

    std::string root_;
    std::string messageLog_;
};

using Fields = std::map<std::string, std::string>;

// Writes the user connection file with these profiles (keyed by "title").
void WriteSessions(const std::vector<Fields>& sessions, const std::string& defaultTitle = std::string());
// The profile of that title in the user connection file ({} when absent).
Fields ReadSession(const std::string& title);
std::string ReadDefaultConnection();

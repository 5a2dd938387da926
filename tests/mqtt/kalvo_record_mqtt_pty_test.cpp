// kalvo-record as a program: polling the unitsim program on a pseudo-terminal and publishing to
// a real mosquitto over TLS with a login; its last will when it is killed; a refused login.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "testing/TempDir.h"
#include "testing/UnitsimProcess.h"
#include "tests/mqtt/support/MosquittoBroker.h"
#include "tests/mqtt/support/MqttSubscriber.h"
#include "tests/mqtt/support/WaitUntil.h"

namespace {

using kalvo::test::MosquittoBroker;
using kalvo::test::MqttSubscriber;
using kalvo::test::Patience;
using kalvo::test::UnitsimProcess;
using Json = nlohmann::json;

constexpr int Com = 20;

class KalvoRecordWithBroker : public ::testing::Test {
protected:
    void StartUnit()
    {
        unit_ = std::make_unique<UnitsimProcess>(
            UNITSIM_PROGRAM, std::vector<std::string>{"--settings", Settings(), "--com", std::to_string(Com)});
        ASSERT_FALSE(unit_->NextLine(Patience).empty()) << "unitsim did not start";
    }

    std::unique_ptr<UnitsimProcess> StartRecorder(const MosquittoBroker& broker, std::vector<std::string> more)
    {
        std::vector<std::string> arguments{"--settings", Settings(),   "--port", "COM" + std::to_string(Com),
                                           "--out",      folder_.file("out"), "--mqtt", broker.Url(),
                                           "--name",     "boiler-7"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return std::make_unique<UnitsimProcess>(KALVO_RECORD_PROGRAM, arguments, true);
    }

    std::string Settings() const { return folder_.file("kalvo.ini"); }

    kalvo::test::TempDir folder_;
    std::unique_ptr<UnitsimProcess> unit_;
};

TEST_F(KalvoRecordWithBroker, PublishesOverTlsWithALoginAndLeavesItsLastWillWhenKilled)
{
    MosquittoBroker broker({.passwords = true, .tls = true});
    MqttSubscriber::Options reader;
    reader.user = MosquittoBroker::User;
    reader.password = MosquittoBroker::Password;
    reader.caFile = broker.CaFile();
    MqttSubscriber subscriber(broker.Port(), reader);
    ASSERT_TRUE(subscriber.WaitSubscribed());
    StartUnit();
    kalvo::test::WriteFileBytes(folder_.file("password"), std::string(MosquittoBroker::Password) + "\n");
    auto recorder = StartRecorder(broker, {"--mqtt-user", MosquittoBroker::User, "--mqtt-password-file",
                                           folder_.file("password"), "--mqtt-ca", broker.CaFile()});

    ASSERT_TRUE(subscriber.WaitFor([](const auto& messages) {
        const std::string state = kalvo::test::LastPayload(messages, "kalvo/boiler-7/state");
        return !state.empty() && Json::parse(state)["link"] == "ok";
    })) << recorder->ErrorOutputWith("", std::chrono::milliseconds(0));
    const Json state = Json::parse(kalvo::test::LastPayload(subscriber.Messages(), "kalvo/boiler-7/state"));
    EXPECT_TRUE(state["state"]["code"].is_number_integer());
    EXPECT_TRUE(state["values"]["mains_voltage"]["value"].is_number());
    EXPECT_EQ(kalvo::test::LastPayload(subscriber.Messages(), "kalvo/boiler-7/availability"), "online");

    recorder->Signal(SIGKILL);
    EXPECT_TRUE(subscriber.WaitFor([](const auto& messages) {
        return kalvo::test::LastPayload(messages, "kalvo/boiler-7/availability") == "offline";
    }));
}

// kalvo-record in a network and mount namespace of its own where the only nameserver, on loopback,
// takes every question and never answers: the socket is bound by the program itself and never read.
constexpr const char* SilentNameserver = R"(ip link set lo up && mount --bind "$0" /etc/resolv.conf && exec python3 -c '
import os, socket, sys
silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
silent.bind(("127.0.0.1", 53))
silent.set_inheritable(True)
os.execv(sys.argv[1], sys.argv[1:])' "$@")";

TEST_F(KalvoRecordWithBroker, EndsSoonAfterSigtermWhileTheNameserverNeverAnswers)
{
    StartUnit();
    // The resolver would wait 5 x 30 s for the answer.
    kalvo::test::WriteFileBytes(folder_.file("resolv.conf"), "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
    // Root needs no user namespace, and cannot make one inside a chroot.
    std::vector<std::string> arguments{"--mount", "--net", "sh", "-c", SilentNameserver, folder_.file("resolv.conf"),
        KALVO_RECORD_PROGRAM, "--settings", Settings(), "--port", "COM" + std::to_string(Com), "--out",
        folder_.file("out"), "--mqtt", "mqtt://broker.kalvo.test", "--name", "boiler-7"};
    if (::geteuid() != 0)
        arguments.insert(arguments.begin(), {"--user", "--map-root-user"});
    UnitsimProcess recorder("/usr/bin/unshare", arguments, true);
    const std::string started = recorder.NextLine(Patience);
    ASSERT_TRUE(started.starts_with("Recording COM"))
        << started << recorder.ErrorOutputWith("", std::chrono::milliseconds(0));
    recorder.Signal(SIGTERM);
    // Far sooner than the lookup's end; a service manager waits a few seconds.
    EXPECT_EQ(recorder.WaitForExit(std::chrono::seconds(10)), 0)
        << recorder.ErrorOutputWith("", std::chrono::milliseconds(0));
}

TEST_F(KalvoRecordWithBroker, TurnsABadCommandLineDownWithExitTwoNeverEchoingASecretOrAnEscape)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    };
    ::unsetenv("KALVO_MQTT_PASSWORD");
    for (const Case& c : {Case{{"--mqtt", "mqtt://kalvo:burner-secret@broker"}, "--mqtt-user"},
             Case{{"--mqtt", "mqtt://broker", "--mqtt-user", "kalvo"}, "--mqtt-user needs a password"},
             Case{{"--mqtt", "mqtt://broker", "--name", ""}, "--name wants a value"},
             Case{{"--mqtt", ""}, "--mqtt wants a value"},
             Case{{"--mqtt", "mqtt://broker "}, "spaces or control characters"},
             Case{{"--mqtt", "mqtt://broker", "--name", "boiler\x1b[2J"}, "boiler\\x1b[2J"}}) {
        std::vector<std::string> arguments{"--settings", Settings(), "--port", "COM" + std::to_string(Com), "--out",
            folder_.file("out"), "--duration", "5s"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        UnitsimProcess recorder(KALVO_RECORD_PROGRAM, arguments, true);
        EXPECT_EQ(recorder.WaitForExit(Patience), 2) << c.said;
        const std::string output = recorder.ErrorOutput();
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("burner-secret"), std::string::npos) << output;
        EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    }
}

TEST_F(KalvoRecordWithBroker, StopsBeforeOpeningAnyFileWhenTheFirstLoginIsRefused)
{
    MosquittoBroker broker({.passwords = true});
    StartUnit();
    ::setenv("KALVO_MQTT_PASSWORD", "not the password", 1);
    auto recorder = StartRecorder(broker, {"--mqtt-user", MosquittoBroker::User});
    ::unsetenv("KALVO_MQTT_PASSWORD");
    EXPECT_EQ(recorder->WaitForExit(Patience), 1);
    const std::string output = recorder->ErrorOutput();
    EXPECT_EQ(
        output, "kalvo-record: MQTT broker " + broker.Url() + " refused the login of user \"kalvo\": Not authorized\n");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.file("out"), error))
        ADD_FAILURE() << "a file was opened: " << entry.path();
}

}  // namespace

#pragma once
// The client side of DDE conversations, as a word processor's macro calls use them:
// open a channel to a service and topic, execute commands, poke and request items, end
// the channel. Every call blocks the calling thread until the server answers or the
// time-out passes (measured on an injectable clock); no event loop runs meanwhile, so
// the server must live in another thread or process (see server.h). Failures raise
// `Error`, whose text names the service and topic.

#include "platform/dde/clock.h"

#include <QString>
#include <map>
#include <memory>
#include <stdexcept>

namespace platform::dde {

class Error : public std::runtime_error {
public:
    enum class Kind {
        NoServer,        // nobody serves the service and topic
        Timeout,         // the server did not answer in time
        Refused,         // a negative acknowledgement or a refused request or initiate
        UnknownChannel,  // the channel was never opened, or was ended
        Disconnected,    // the server went away during the call
        BadArgument,     // a text that cannot be sent (too long, a NUL in an item name)
        Protocol,        // the server's answer was malformed
    };
    Error(Kind kind, const QString& message);
    Kind kind() const { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};

class Client {
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit Client(int timeoutMs = kDefaultTimeoutMs, const Clock& clock = systemClock());
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }

    // Opens a channel; its number is 1 or more and never reused by this client.
    int initiate(const QString& service, const QString& topic);
    void execute(int channel, const QString& command);
    void poke(int channel, const QString& item, const QString& data);
    QString request(int channel, const QString& item);
    // Ends a channel; an unknown channel raises UnknownChannel.
    void terminate(int channel);
    // Ends every channel of this client.
    void terminateAll();
    bool isOpen(int channel) const { return channels_.count(channel) != 0; }

private:
    struct Channel;
    Channel& channel(int number);
    // Sends one message and returns the answer; any failure ends the channel and raises.
    struct Message exchange(int number, const struct Message& message);

    int timeoutMs_;
    const Clock& clock_;
    int nextChannel_ = 1;
    std::map<int, std::unique_ptr<Channel>> channels_;
};

}  // namespace platform::dde

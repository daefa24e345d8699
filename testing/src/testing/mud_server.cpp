#include "testing/mud_server.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace tarvex_testing {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr char kIacByte = '\xFF';
constexpr char kSb = '\xFA';
constexpr char kSe = '\xF0';
constexpr std::uint8_t kOptionMsdp = 69;
constexpr std::uint8_t kOptionGmcp = 201;
constexpr char kMsdpVar = '\x01';
constexpr char kMsdpVal = '\x02';
constexpr std::size_t kReadBytes = 4096;

struct Step {
    enum class Kind { Write, AwaitLine, Close, Run };
    Kind kind;
    // The bytes to write, or the line to wait for.
    std::string bytes;
    std::function<void()> run{};
};

constexpr std::string_view kCorePing = "Core.Ping";

GmcpMessage parse_gmcp(std::string_view payload) {
    const std::size_t space = payload.find(' ');
    if (space == std::string_view::npos) return {std::string(payload), {}};
    return {std::string(payload.substr(0, space)), std::string(payload.substr(space + 1))};
}

std::string iac(std::uint8_t command) { return {kIacByte, static_cast<char>(command)}; }

// The client-to-server byte stream, split into what a game server cares about.
class TelnetReader {
public:
    void read(std::string_view bytes) {
        for (const char byte : bytes)
            step(static_cast<std::uint8_t>(byte));
    }

    std::vector<Negotiation> negotiations;
    std::vector<GmcpMessage> gmcp;
    std::vector<std::string> msdp;
    std::vector<std::string> lines;
    std::vector<std::chrono::steady_clock::time_point> line_arrivals;

private:
    enum class Where { Data, Iac, Option, SubOption, SubData, SubIac };

    void step(std::uint8_t byte) {
        switch (where_) {
        case Where::Data:
            if (byte == 255) {
                where_ = Where::Iac;
                return;
            }
            data_byte(static_cast<char>(byte));
            return;
        case Where::Iac:
            command(byte);
            return;
        case Where::Option:
            negotiations.push_back({command_, byte});
            where_ = Where::Data;
            return;
        case Where::SubOption:
            sub_option_ = byte;
            sub_payload_.clear();
            where_ = Where::SubData;
            return;
        case Where::SubData:
            if (byte == 255) {
                where_ = Where::SubIac;
                return;
            }
            sub_payload_ += static_cast<char>(byte);
            return;
        case Where::SubIac:
            if (byte == 255) {
                sub_payload_ += kIacByte;
                where_ = Where::SubData;
                return;
            }
            if (byte == static_cast<std::uint8_t>(kSe)) {
                dispatch_subnegotiation();
                where_ = Where::Data;
                return;
            }
            command(byte);
            return;
        }
    }

    void command(std::uint8_t byte) {
        where_ = Where::Data;
        if (byte == 255) {
            data_byte(kIacByte);
        } else if (byte == static_cast<std::uint8_t>(kSb)) {
            where_ = Where::SubOption;
        } else if (byte >= static_cast<std::uint8_t>(TelnetCommand::Will)) {
            command_ = static_cast<TelnetCommand>(byte);
            where_ = Where::Option;
        }
    }

    void data_byte(char byte) {
        line_ += byte;
        if (line_.ends_with("\r\n")) {
            line_.resize(line_.size() - 2);
            lines.push_back(std::move(line_));
            line_arrivals.push_back(std::chrono::steady_clock::now());
            line_.clear();
        }
    }

    void dispatch_subnegotiation() {
        if (sub_option_ == kOptionGmcp) gmcp.push_back(parse_gmcp(sub_payload_));
        if (sub_option_ == kOptionMsdp) msdp.push_back(sub_payload_);
    }

    Where where_ = Where::Data;
    TelnetCommand command_ = TelnetCommand::Will;
    std::uint8_t sub_option_ = 0;
    std::string sub_payload_;
    std::string line_;
};

} // namespace

struct MudServer::State : std::enable_shared_from_this<State> {
    explicit State(asio::io_context& io)
        : acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}

    void accept() {
        acceptor.async_accept(
            [self = shared_from_this()](boost::system::error_code error, tcp::socket socket) {
                if (error) return;
                socket.set_option(tcp::no_delay(true), error);
                self->client.emplace(std::move(socket));
                self->read();
                self->run_script();
            });
    }

    void read() {
        client->async_read_some(
            asio::buffer(read_buffer),
            [self = shared_from_this()](boost::system::error_code error, std::size_t size) {
                if (error) {
                    self->client_closed = true;
                    return;
                }
                const std::string_view bytes(self->read_buffer.data(), size);
                self->received += bytes;
                self->reader.read(bytes);
                self->answer_new_pings();
                self->read();
                self->run_script();
            });
    }

    void queue(Step step) {
        script.push_back(std::move(step));
        run_script();
    }

    // Whether the client sent `line` after the lines earlier waits were met by; a met wait
    // takes the line.
    bool take_awaited_line(const std::string& line) {
        const std::vector<std::string>& lines = reader.lines;
        const auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(lines_awaited),
                                     lines.end(), line);
        if (found == lines.end()) return false;
        lines_awaited = static_cast<std::size_t>(found - lines.begin()) + 1;
        return true;
    }

    // An answer goes out after the write in flight, before the rest of the script.
    void answer_new_pings() {
        for (; gmcp_seen < reader.gmcp.size(); ++gmcp_seen) {
            if (!answers_pings || reader.gmcp[gmcp_seen].name != kCorePing) continue;
            const std::string frame = std::string{kIacByte, kSb, static_cast<char>(kOptionGmcp)} +
                                      std::string(kCorePing) + kIacByte + kSe;
            script.insert(script.begin() + (writing ? 1 : 0), Step{Step::Kind::Write, frame});
        }
    }

    void run_script() {
        if (writing || script.empty() || !client) return;
        if (script.front().kind == Step::Kind::Run) {
            const std::function<void()> step = std::move(script.front().run);
            script.pop_front();
            step();
            run_script();
            return;
        }
        if (script.front().kind == Step::Kind::AwaitLine) {
            if (!take_awaited_line(script.front().bytes)) return;
            script.pop_front();
            run_script();
            return;
        }
        if (script.front().kind == Step::Kind::Close) {
            boost::system::error_code ignored;
            client->shutdown(tcp::socket::shutdown_both, ignored);
            client->close(ignored);
            script.pop_front();
            run_script();
            return;
        }
        writing = true;
        // The step stays at the front of the deque, so its bytes live until the write ends.
        asio::async_write(*client, asio::buffer(script.front().bytes),
                          [self = shared_from_this()](boost::system::error_code, std::size_t) {
                              self->writing = false;
                              self->script.pop_front();
                              self->run_script();
                          });
    }

    tcp::acceptor acceptor;
    std::optional<tcp::socket> client;
    std::deque<Step> script;
    bool writing = false;
    bool client_closed = false;
    std::array<char, kReadBytes> read_buffer{};
    std::string received;
    TelnetReader reader;
    std::size_t lines_awaited = 0;
    bool answers_pings = false;
    std::size_t gmcp_seen = 0;
};

MudServer::MudServer(asio::io_context& io) : state_(std::make_shared<State>(io)) {
    state_->accept();
}

MudServer::~MudServer() {
    boost::system::error_code ignored;
    state_->acceptor.close(ignored);
    if (state_->client) state_->client->close(ignored);
}

std::uint16_t MudServer::port() const { return state_->acceptor.local_endpoint().port(); }

void MudServer::send(std::string_view bytes) {
    state_->queue({Step::Kind::Write, std::string(bytes)});
}

void MudServer::send_line(std::string_view text) { send(std::string(text) + "\r\n"); }

void MudServer::send_prompt(std::string_view text, PromptMark mark) {
    send(std::string(text) + iac(static_cast<std::uint8_t>(mark)));
}

void MudServer::negotiate(TelnetCommand command, std::uint8_t option) {
    send(iac(static_cast<std::uint8_t>(command)) + static_cast<char>(option));
}

void MudServer::send_subnegotiation(std::uint8_t option, std::string_view payload) {
    std::string frame = {kIacByte, kSb, static_cast<char>(option)};
    for (const char byte : payload) {
        frame += byte;
        if (byte == kIacByte) frame += kIacByte;
    }
    frame += kIacByte;
    frame += kSe;
    send(frame);
}

void MudServer::send_gmcp(std::string_view name, std::string_view data) {
    std::string payload(name);
    if (!data.empty()) payload += ' ' + std::string(data);
    send_subnegotiation(kOptionGmcp, payload);
}

void MudServer::send_msdp(std::string_view variable, std::string_view value) {
    send_subnegotiation(kOptionMsdp,
                        kMsdpVar + std::string(variable) + kMsdpVal + std::string(value));
}

void MudServer::await_line(std::string_view line) {
    state_->queue({Step::Kind::AwaitLine, std::string(line)});
}

void MudServer::close() { state_->queue({Step::Kind::Close, {}}); }

void MudServer::run(std::function<void()> step) {
    state_->queue({Step::Kind::Run, {}, std::move(step)});
}

void MudServer::answer_core_pings() {
    state_->answers_pings = true;
    state_->gmcp_seen = state_->reader.gmcp.size();
}

bool MudServer::has_client() const { return state_->client.has_value(); }

bool MudServer::script_done() const { return state_->script.empty(); }

bool MudServer::client_closed() const { return state_->client_closed; }

const std::string& MudServer::received_bytes() const { return state_->received; }

const std::vector<Negotiation>& MudServer::negotiations() const {
    return state_->reader.negotiations;
}

bool MudServer::received_negotiation(TelnetCommand command, std::uint8_t option) const {
    return std::ranges::find(negotiations(), Negotiation{command, option}) != negotiations().end();
}

const std::vector<GmcpMessage>& MudServer::gmcp_messages() const { return state_->reader.gmcp; }

bool MudServer::received_gmcp(std::string_view name) const {
    return std::ranges::any_of(gmcp_messages(),
                               [name](const GmcpMessage& message) { return message.name == name; });
}

const std::vector<std::string>& MudServer::msdp_payloads() const { return state_->reader.msdp; }

const std::vector<std::string>& MudServer::lines() const { return state_->reader.lines; }

const std::vector<std::chrono::steady_clock::time_point>& MudServer::line_arrivals() const {
    return state_->reader.line_arrivals;
}

} // namespace tarvex_testing

// Random and randomly damaged replies from the radio. Whatever bytes come
// back, every clone operation must end with one of its result codes within
// its own deadlines, close the port, leave the engine idle, and never hand
// out a read as a success that did not deliver exactly the asked addresses.
//
// The replies come from fixed seeds, so a failure names the seed that
// reproduces it. The deadlines run on a manual clock that is moved on only
// once the line has gone quiet, so a stuck phase ends at once and every byte
// that was sent has been seen by the engine before it does.
#include "comm/CloneEngine.h"
#include "support/CloneTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kFe = 0xFE, kFd = 0xFD;
// The range every random read is asked for: two blocks, so a reply can split
// it into frames in many ways.
const AddressRange kTwoBlocks[] = {{0x0010, 0x002F}, {1, 0}};
const AddressRange kOneBlock[] = {{0x0010, 0x001F}, {1, 0}};

std::string Hex2(int value, bool lower = false) {
    char text[4];
    std::snprintf(text, sizeof text, lower ? "%02x" : "%02X", value & 0xFF);
    return text;
}

std::string Frame(const std::string& body) { return std::string("\xFE\xFE\xEF\xEE", 4) + body + "\xFD"; }

std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += Hex2(c) + " ";
    return out;
}

// ------------------------------------------------------------ replies

class ReplyMaker {
public:
    // range: the one address range a read asks for.
    ReplyMaker(uint32_t seed, AddressRange range) : range_(range), rng_(seed) {}

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(int percent) { return Pick(100) < percent; }
    // Per-frame damage of a long read is rarer, so that it reaches its middle and end.
    bool FrameChance(int percent) { return Pick(100 * FrameRarity()) < percent; }
    int FrameRarity() const { return range_.last - range_.first < 256 ? 1 : 100; }
    uint8_t AnyByte() { return static_cast<uint8_t>(Pick(256)); }

    // A byte a receiver is likely to trip over: frame marks, addresses,
    // commands, hex digits of both cases, or anything.
    uint8_t TrickyByte() {
        static const char kDigits[] = "0123456789ABCDEFabcdef";
        switch (Pick(6)) {
        case 0: return Chance(50) ? kFe : kFd;
        case 1: return static_cast<uint8_t>(0xE0 + Pick(16));
        case 2: case 3: return static_cast<uint8_t>(kDigits[Pick(22)]);
        default: return AnyByte();
        }
    }
    std::string Junk(int maxLength) {
        std::string out;
        for (int i = Pick(maxLength) + 1; i > 0; --i) out += static_cast<char>(TrickyByte());
        return out;
    }

    std::string InfoReply() {
        std::string body = "\xE1";
        if (Chance(80)) body += std::string("\x21\x40\x02\x00", 4);
        else for (int i = 0; i < 4; ++i) body += static_cast<char>(Chance(50) ? AnyByte() : Pick(10) * 16 + Pick(10));
        const int infoLength = Chance(10) ? 500 + Pick(40) : Pick(60);
        for (int i = 0; i < infoLength; ++i) body += static_cast<char>(Chance(90) ? 0x20 + Pick(95) : AnyByte());
        return Frame(body);
    }

    std::string WriteReply() {
        std::string body = "\xE6";
        if (Chance(70)) body += '\0';
        else if (Chance(50)) body += static_cast<char>(AnyByte());
        if (Chance(10)) body += static_cast<char>(AnyByte());
        return Frame(body);
    }

    // Data frames for the read's range split at random points, each possibly
    // spoilt on purpose, then an end frame (with the frame count digits
    // when the read counts frames).
    std::string ReadReply(bool countCheck) {
        std::string out;
        int frames = 0;
        int address = range_.first;
        while (address <= range_.last) {
            const int count = std::min(1 + Pick(32), range_.last + 1 - address);
            const std::string frame = DataFrame(address, count);
            address += count;
            if (FrameChance(5)) continue;  // lost on the way
            out += frame;
            ++frames;
            if (FrameChance(5)) {  // sent twice
                out += frame;
                ++frames;
            }
            if (FrameChance(8)) out += Junk(6);
        }
        std::string end = "\xE5" "Vexo Inc.";
        if (countCheck) end += Hex2(Chance(80) ? frames : frames + 1 + Pick(3));
        switch (Pick(10)) {
        case 0: end += Hex2(Pick(4)); break;
        case 1: end[1 + Pick(9)] = static_cast<char>(TrickyByte()); break;
        case 2: end.pop_back(); break;
        default: break;
        }
        if (!Chance(5)) out += Frame(end);
        return out;
    }

    // Random damage on the byte level.
    void Mutate(std::string& s) {
        for (int k = Pick(4); k > 0; --k) {
            const size_t at = s.empty() ? 0 : static_cast<size_t>(Pick(static_cast<int>(s.size())));
            switch (Pick(6)) {
            case 0:  // a flipped byte
                if (!s.empty()) s[at] = static_cast<char>(Chance(50) ? TrickyByte() : s[at] ^ (1 << Pick(8)));
                break;
            case 1:  // a lost byte
                if (!s.empty()) s.erase(at, 1);
                break;
            case 2:  // a byte twice
                if (!s.empty()) s.insert(at, 1, s[at]);
                break;
            case 3:  // the rest cut off
                s.resize(at);
                break;
            case 4:  // noise between or inside frames
                s.insert(at, Junk(8));
                break;
            default:  // an end mark inside the data
                s.insert(at, 1, static_cast<char>(kFd));
                break;
            }
        }
    }

    // The whole reply for one operation.
    std::string Reply(uint8_t operation, bool countCheck) {
        if (Chance(5)) return Junk(300);
        std::string s = operation == clonecode::kOpInfo ? InfoReply()
                        : operation == clonecode::kOpRead ? ReadReply(countCheck) : WriteReply();
        if (Chance(10)) s = Junk(10) + s;
        if (Chance(10)) s += Junk(10) + (operation == clonecode::kOpRead ? "" : Frame("\xE1"));
        if (Chance(60)) Mutate(s);
        return s;
    }

private:
    std::string DataFrame(int address, int count) {
        bool lower = false;
        int checksumDelta = 0;
        std::string tail;
        int countOnWire = count;
        switch (Pick(40 * FrameRarity())) {
        case 0: lower = true; break;
        case 1: checksumDelta = 1 + Pick(255); break;
        case 2: countOnWire = (count + 1 + Pick(254)) & 0xFF; break;    // a wrong count
        case 3: address = 0x4000 + Pick(0xC000); break;                 // far beyond the image
        case 4: address = 0x4000 - Pick(8); break;                      // across the end of the image
        case 5: address = (range_.last + 1 + Pick(0x100)) % 0x4000; break;  // inside, but not asked for
        case 6: count = countOnWire = 0; break;
        case 7: tail = Hex2(AnyByte()); break;                          // one byte too many
        case 8: tail = "0"; break;                                      // half a byte
        default: break;
        }
        std::string body = "\xE4" + Hex2(address >> 8, lower) + Hex2(address, lower) + Hex2(countOnWire, lower);
        int sum = (address >> 8) + (address & 0xFF) + countOnWire;
        for (int i = 0; i < count; ++i) {
            const int v = AnyByte();
            sum += v;
            body += Hex2(v, lower);
        }
        body += Hex2((256 - (sum & 0xFF) + checksumDelta) & 0xFF, lower);
        return Frame(body + tail);
    }

    AddressRange range_;
    std::mt19937 rng_;
};

// ------------------------------------------------------------ what the engine must make of them

// The frames the receiver completes, in order, as info and end replies are
// taken: a frame buffer beyond 520 bytes is given up and counts as a single 0 byte.
std::vector<std::string> ReplyFrames(const std::string& bytes) {
    std::vector<std::string> frames;
    std::string buffer;
    for (unsigned char b : bytes) {
        if (b == kFe) {
            buffer.assign(1, static_cast<char>(kFe));
        } else if (!buffer.empty()) {
            if (b == kFd) {
                frames.push_back(buffer);
                buffer.clear();
            } else {
                buffer += static_cast<char>(b);
                if (buffer.size() > 520) {
                    frames.emplace_back(1, '\0');
                    buffer.clear();
                }
            }
        }
    }
    return frames;
}

bool IsBcd(unsigned char b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

bool IsGoodInfo(const std::string& f) {
    return f.size() >= 8 && f.compare(0, 4, "\xFE\xEF\xEE\xE1") == 0 && IsBcd(f[4]) && IsBcd(f[5]) &&
           IsBcd(f[6]) && IsBcd(f[7]);
}

bool IsGoodEnd(const std::string& f) { return f == std::string("\xFE\xEF\xEE\xE6\x00", 5); }

int UpperHex(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What a read of `asked` must end with, and the image and address bits it
// must hand out, for a radio that sends `bytes`. code -1: the radio never
// finished, so only the deadline ends the read.
struct ReadOutcome {
    int code = -1;
    std::vector<uint8_t> image;
    std::vector<uint8_t> bits;
};

ReadOutcome ExpectedRead(const std::string& bytes, AddressRangeList asked, int imageSize, bool countCheck) {
    ReadOutcome out;
    out.image.assign(static_cast<size_t>(imageSize), 0);
    int frames = 0;
    auto examine = [&](const std::string& f) -> int {
        if (f.size() < 12 || f.size() > 522 || f.compare(0, 3, "\xFE\xEF\xEE") != 0) return clonecode::kBadFrame;
        const std::string text = f.substr(4);
        if (static_cast<uint8_t>(f[3]) == 0xE4) {
            if (text.size() % 2) return clonecode::kBadFrame;
            std::vector<int> v;
            for (size_t i = 0; i < text.size(); i += 2) {
                const int hi = UpperHex(text[i]), lo = UpperHex(text[i + 1]);
                if (hi < 0 || lo < 0) return clonecode::kBadFrame;
                v.push_back(hi * 16 + lo);
            }
            if (v.size() != static_cast<size_t>(v[2] + 4)) return clonecode::kBadFrame;
            int sum = 0;
            for (int x : v) sum += x;
            if (sum % 256) return clonecode::kBadFrame;
            const int address = v[0] * 256 + v[1], count = v[2];
            // A frame of no bytes names no address, whatever its address field says.
            if (count > 0 && address + count > imageSize) return clonecode::kReadOutside;
            if (out.bits.size() < static_cast<size_t>((address + count + 7) / 8))
                out.bits.resize(static_cast<size_t>((address + count + 7) / 8), 0);
            for (int i = 0; i < count; ++i) {
                out.image[static_cast<size_t>(address + i)] = static_cast<uint8_t>(v[3 + static_cast<size_t>(i)]);
                out.bits[static_cast<size_t>((address + i) / 8)] |= static_cast<uint8_t>(1 << ((address + i) % 8));
            }
            ++frames;
            return -1;
        }
        if (static_cast<uint8_t>(f[3]) == 0xE5) {
            const std::string end = "Vexo Inc." + (countCheck ? Hex2(frames) : std::string());
            if (text.size() != end.size() || text.compare(0, 9, end, 0, 9) != 0) return clonecode::kBadFrame;
            if (text != end) return clonecode::kFrameCountError;
            // Exactly the asked addresses, nothing more.
            std::vector<uint8_t> want(static_cast<size_t>((imageSize + 7) / 8), 0);
            for (AddressRangeList r = asked; r->last >= r->first; ++r)
                for (int a = r->first; a <= r->last; ++a) want[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << (a % 8));
            if (out.bits.size() > want.size()) return clonecode::kReadOutside;
            std::vector<uint8_t> got = out.bits;
            got.resize(want.size(), 0);
            for (size_t i = 0; i < want.size(); ++i)
                if (got[i] & ~want[i]) return clonecode::kReadOutside;
            return got == want ? clonecode::kOk : clonecode::kReadIncomplete;
        }
        return clonecode::kBadFrame;
    };
    std::string buffer;
    for (unsigned char b : bytes) {
        if (b == kFe) {
            buffer.assign(1, static_cast<char>(kFe));
        } else if (!buffer.empty()) {
            if (b == kFd) {
                out.code = examine(buffer);
                buffer.clear();
                if (out.code >= 0) return out;
            } else {
                buffer += static_cast<char>(b);
                if (buffer.size() >= 522) {
                    out.code = clonecode::kBadFrame;
                    return out;
                }
            }
        }
    }
    out.code = -1;
    return out;
}

// ------------------------------------------------------------ the runs

struct RandomCase {
    const char* name;
    uint8_t operation;
    uint32_t firstSeed;
    int runs;
    AddressRangeList readRanges = kTwoBlocks;  // one range
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class CloneRandomReplyTest : public ::testing::TestWithParam<RandomCase> {
protected:
    void SetUp() override {
        EnsureQtApp();
        ASSERT_TRUE(sim.Ok());
        ConfigureEngine(engine, false);
    }

    // Runs the operation to its end. The manual clock moves past every
    // deadline only after the line has been quiet for a while; false when
    // the operation has not ended after that many moves.
    bool RunToEnd(ResultCatcher& catcher, int& clockMoves, std::string& movedAt) {
        using Clock = std::chrono::steady_clock;
        constexpr auto kQuiet = std::chrono::milliseconds(60);
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        auto quietSince = Clock::now();
        int quietPasses = 0;
        uint8_t lastState = engine.State();
        clockMoves = 0;
        while (catcher.calls == 0) {
            if (Clock::now() > giveUp || clockMoves > 3) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const SerialPort& port = engine.Port();
            // Quiet: nothing on its way in either direction and the engine
            // has stood in one state for several of its steps (one step may
            // block for the input flush after an open).
            if (!sim.Quiet() || port.InputWaiting() > 0 || port.OutputPending() > 0 || engine.State() != lastState) {
                lastState = engine.State();
                quietSince = Clock::now();
                quietPasses = 0;
            } else if (++quietPasses > 30 && Clock::now() - quietSince > kQuiet) {
                clock.Advance(2500);  // beyond the longest phase deadline
                movedAt += " state " + std::to_string(engine.State()) + " echo " + std::to_string(engine.EchoOutstanding());
                ++clockMoves;
                quietSince = Clock::now();
                quietPasses = 0;
            }
        }
        return true;
    }

    void RunOne(uint8_t operation, uint32_t seed, AddressRangeList readRanges) {
        const AddressRange asked = readRanges[0];
        ReplyMaker maker(seed, asked);
        const bool countCheck = maker.Chance(30);
        const bool highSpeed = maker.Chance(15);
        // Now and then the echo of one byte the computer sends comes back
        // altered (the index may lie beyond what the operation sends).
        const int wrongEcho = maker.Chance(10) ? maker.Pick(operation == clonecode::kOpWrite ? 160 : 60) : -1;
        // Now and then the radio talks over a write's data.
        const std::string chatter = operation == clonecode::kOpWrite && maker.Chance(10) ? maker.Junk(6) : "";
        const std::string reply = maker.Reply(operation, countCheck);
        SCOPED_TRACE("seed " + std::to_string(seed) + (highSpeed ? ", high speed" : "") +
                     ", wrong echo at " + std::to_string(wrongEcho) + ", chatter: " + Printable(chatter) +
                     ", reply: " + Printable(reply));

        SimRadio::Config config = sim.GetConfig();
        config.rawReply.assign(reply.begin(), reply.end());
        // Nothing at all for an empty reply (an empty raw reply means the radio's own).
        config.fault = reply.empty() ? SimRadio::Fault::Silence : SimRadio::Fault::None;
        if (wrongEcho >= 0 && !reply.empty()) {
            config.fault = SimRadio::Fault::WrongEcho;
            config.faultParam = wrongEcho;
        }
        // The last reply must have left the radio before the next request:
        // what still reaches the port after its input flush would spoil the echo.
        ASSERT_TRUE(PumpEventsUntil([&] { return sim.Quiet(); }, 5000));
        PumpEventsFor(20);
        config.chatterAfterWriteRequest.assign(chatter.begin(), chatter.end());
        sim.SetConfig(config);
        sim.ResetLog();
        ConfigureEngine(engine, highSpeed);
        engine.SetFrameCountCheck(countCheck);

        ResultCatcher catcher;
        const EepromImage image = SimRadio::MakeValidImage();
        bool started = false;
        switch (operation) {
        case clonecode::kOpInfo: started = engine.StartInfo(&ResultCatcher::Catch, &catcher); break;
        case clonecode::kOpRead: started = engine.StartRead(readRanges, &ResultCatcher::Catch, &catcher); break;
        default: started = engine.StartWrite(image, kOneBlock, &ResultCatcher::Catch, &catcher); break;
        }
        ASSERT_TRUE(started);
        int clockMoves = 0;
        std::string movedAt;
        ASSERT_TRUE(RunToEnd(catcher, clockMoves, movedAt)) << "still busy in state " << int(engine.State());
        SCOPED_TRACE("deadline passed in" + movedAt);
        EXPECT_LE(clockMoves, 1) << "more than one deadline passed";
        EXPECT_EQ(catcher.calls, 1);
        EXPECT_FALSE(engine.IsBusy());
        EXPECT_FALSE(engine.Port().IsOpen());
        ASSERT_TRUE(catcher.result.has_value());
        const CloneResult& r = *catcher.result;
        EXPECT_EQ(r.operation, operation);
        EXPECT_EQ(r.image.Size(), map::kMapSize);

        // An echo that came back altered, or radio bytes mixed into the
        // echo, end the operation with the echo error, whatever followed.
        const long sent = sim.GetLog().computerBytes;
        if ((config.fault == SimRadio::Fault::WrongEcho && wrongEcho < sent) || !chatter.empty()) {
            EXPECT_EQ(r.code, clonecode::kEchoError) << "sent " << sent;
            return;
        }

        if (operation == clonecode::kOpRead) {
            const ReadOutcome want = ExpectedRead(reply, readRanges, map::kMapSize, countCheck);
            EXPECT_EQ(r.code, want.code < 0 ? clonecode::kNoResponse : want.code);
            // Delivered as received, success or not; success only with exactly the asked addresses.
            EXPECT_EQ(std::memcmp(r.image.Data(), want.image.data(), want.image.size()), 0);
            EXPECT_EQ(std::vector<uint8_t>(r.receivedBits.Data(), r.receivedBits.Data() + r.receivedBits.Length()),
                      want.bits);
            if (r.code == clonecode::kOk) {
                for (int a = 0; a < map::kMapSize; ++a) {
                    const bool got = a / 8 < r.receivedBits.Length() && (r.receivedBits.Data()[a / 8] >> (a % 8)) & 1;
                    ASSERT_EQ(got, a >= asked.first && a <= asked.last) << "address " << a;
                }
            }
            return;
        }

        // Info and end replies: the engine judges one of the frames it completed.
        const std::vector<std::string> frames = ReplyFrames(reply);
        std::set<int> allowed;
        for (const std::string& f : frames) {
            if (operation == clonecode::kOpInfo)
                allowed.insert(IsGoodInfo(f) ? clonecode::kOk : clonecode::kBadFrame);
            else
                allowed.insert(IsGoodEnd(f) ? clonecode::kOk : clonecode::kEndNotConfirmed);
        }
        if (allowed.empty()) allowed.insert(clonecode::kNoResponse);
        EXPECT_EQ(allowed.count(r.code), 1u) << "code " << int(r.code);
        if (operation == clonecode::kOpInfo) {
            if (r.code == clonecode::kOk) {
                bool matches = false;
                for (const std::string& f : frames)
                    matches = matches || (IsGoodInfo(f) && r.code1 == (uint8_t(f[4]) << 8 | uint8_t(f[5])) &&
                                          r.code2 == (uint8_t(f[6]) << 8 | uint8_t(f[7])) &&
                                          std::string(reinterpret_cast<const char*>(r.infoData.Data()),
                                                      static_cast<size_t>(r.infoData.Length())) == f.substr(8));
                EXPECT_TRUE(matches) << "codes and block of no frame received";
            } else {
                EXPECT_EQ(r.code1, map::kModelCode);
                EXPECT_EQ(r.code2, 0);
                EXPECT_EQ(r.infoData.Length(), 0);
            }
        } else if (r.code == clonecode::kOk) {
            EXPECT_TRUE(sim.GetLog().writeEnded);
        }
    }

    ManualClock clock;
    SimRadio sim;
    ScopedPortDevice port{1, sim.DevicePath()};
    CloneEngine engine;
};

TEST_P(CloneRandomReplyTest, EveryOperationEndsWithADefinedCode) {
    const RandomCase& c = GetParam();
    for (int i = 0; i < c.runs && !HasFatalFailure(); ++i) RunOne(c.operation, c.firstSeed + static_cast<uint32_t>(i), c.readRanges);
}

// A seed that once failed stays as a case of its own: {name, operation, seed, 1}.
INSTANTIATE_TEST_SUITE_P(Seeds, CloneRandomReplyTest,
                         ::testing::Values(RandomCase{"Info", clonecode::kOpInfo, 1000, 12},
                                           RandomCase{"Read", clonecode::kOpRead, 2000, 16},
                                           RandomCase{"Write", clonecode::kOpWrite, 3000, 12},
                                           // Many frames: replies split over reads and frames.
                                           RandomCase{"Read8K", clonecode::kOpRead, 4000, 4, ImageRange8K}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

// A block of ports the board map gives one chip: the chip claims its registers at
// offsets into the block, in the block's owner's name.
struct PortBlock {
  std::string_view owner;
  uint16_t first;
  uint16_t last;

  // Port `offset` of the block; an offset past its end is a wiring fault (logic_error).
  uint16_t at(uint16_t offset) const;
};

// I/O port space. Each device claims its ports once, in its own name; a claim that
// overlaps another's is refused. Unclaimed ports read FFh and ignore writes, as on an
// open bus. A port's handlers are reached with one indirect call: the callables a
// device claims with are kept as they are, behind a plain function pointer each.
class IoBus {
 public:
  IoBus() : ports_(kPorts, OpenPort()), owner_of_(kPorts, kNoOwner) {}
  IoBus(const IoBus&) = delete;
  IoBus& operator=(const IoBus&) = delete;

  // `read(port) -> uint8_t` and `write(port, value)` serve [first, last] for `owner`.
  // A port of the range that is claimed already is a wiring fault: logic_error naming
  // both owners.
  template <class Read, class Write>
  void Claim(std::string_view owner, uint16_t first, uint16_t last, Read read, Write write) {
    const uint16_t index = Reserve(owner, first, last);
    using Pair = Handlers<Read, Write>;
    auto pair = std::make_unique<Pair>(std::move(read), std::move(write));
    const Port port{pair.get(), &Pair::CallRead, &Pair::CallWrite, this, &SplitWordWrite};
    owned_.push_back(std::move(pair));
    for (uint32_t p = first; p <= last; ++p) {
      ports_[p] = port;
      owner_of_[p] = index;
    }
  }
  // The ports at offsets [first, last] of `block`.
  template <class Read, class Write>
  void Claim(const PortBlock& block, uint16_t first, uint16_t last, Read read, Write write) {
    Claim(block.owner, block.at(first), block.at(last), std::move(read), std::move(write));
  }

  // A device on `port` and `port + 1` (an index and a data register), both claimed by
  // `owner`, that takes a word written to `port` in one call: `write_word(port, value)`
  // does what writing the low byte to port and then the high byte to port + 1 does.
  template <class WriteWord>
  void ClaimWordWrite(std::string_view owner, uint16_t port, WriteWord write_word) {
    CheckWordOwner(owner, port);
    using Handler = WordHandler<WriteWord>;
    auto handler = std::make_unique<Handler>(std::move(write_word));
    ports_[port].word_device = handler.get();
    ports_[port].write_word = &Handler::Call;
    owned_.push_back(std::move(handler));
  }

  // Ends every claim: the whole port space is an open bus again, for a harness that
  // runs code against no device at all.
  void DisconnectAll();

  // Who claimed the port ("" when nobody did).
  std::string_view OwnerOf(uint16_t port) const;

  uint8_t In(uint16_t port) const {
    const Port& p = ports_[port];
    return p.read(p.device, port);
  }
  void Out(uint16_t port, uint8_t value) const {
    const Port& p = ports_[port];
    p.write(p.device, port, value);
  }
  uint16_t InWord(uint16_t port) const {
    return uint16_t(In(port) | (In(uint16_t(port + 1)) << 8));
  }
  // The low byte to port, the high byte to port + 1 (or both to a word handler).
  void OutWord(uint16_t port, uint16_t value) const {
    const Port& p = ports_[port];
    p.write_word(p.word_device, port, value);
  }

 private:
  static constexpr uint32_t kPorts = 0x10000;
  static constexpr uint16_t kNoOwner = 0xFFFF;

  struct HandlersBase {
    virtual ~HandlersBase() = default;
  };
  template <class Read, class Write>
  struct Handlers final : HandlersBase {
    Handlers(Read r, Write w) : read(std::move(r)), write(std::move(w)) {}
    static uint8_t CallRead(void* self, uint16_t port) { return static_cast<Handlers*>(self)->read(port); }
    static void CallWrite(void* self, uint16_t port, uint8_t value) { static_cast<Handlers*>(self)->write(port, value); }
    Read read;
    Write write;
  };
  template <class WriteWord>
  struct WordHandler final : HandlersBase {
    explicit WordHandler(WriteWord w) : write(std::move(w)) {}
    static void Call(void* self, uint16_t port, uint16_t value) { static_cast<WordHandler*>(self)->write(port, value); }
    WriteWord write;
  };
  struct Port {
    void* device;
    uint8_t (*read)(void* device, uint16_t port);
    void (*write)(void* device, uint16_t port, uint8_t value);
    void* word_device;
    void (*write_word)(void* word_device, uint16_t port, uint16_t value);
  };
  Port OpenPort() { return Port{nullptr, &OpenBusRead, &OpenBusWrite, this, &SplitWordWrite}; }
  static uint8_t OpenBusRead(void*, uint16_t) { return 0xFF; }
  static void OpenBusWrite(void*, uint16_t, uint8_t) {}
  static void SplitWordWrite(void* bus, uint16_t port, uint16_t value) {
    const IoBus& io = *static_cast<const IoBus*>(bus);
    io.Out(port, uint8_t(value));
    io.Out(uint16_t(port + 1), uint8_t(value >> 8));
  }
  // Checks that [first, last] is free and returns the owner's index.
  uint16_t Reserve(std::string_view owner, uint16_t first, uint16_t last);
  void CheckWordOwner(std::string_view owner, uint16_t port) const;

  std::vector<Port> ports_;
  std::vector<uint16_t> owner_of_;  // index into owners_, by port
  std::vector<std::string> owners_;
  std::vector<std::unique_ptr<HandlersBase>> owned_;
};

}  // namespace vt

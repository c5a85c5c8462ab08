#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vt {

// I/O port space. Each device declares its ports once; unclaimed ports read FFh and
// ignore writes, as on an open bus. A port's handlers are reached with one indirect
// call: the callables a device claims with are kept as they are, behind a plain
// function pointer each.
class IoBus {
 public:
  using ReadFn = std::function<uint8_t(uint16_t port)>;
  using WriteFn = std::function<void(uint16_t port, uint8_t value)>;

  IoBus() : ports_(0x10000, Port{nullptr, &OpenBusRead, &OpenBusWrite}), word_writes_(0x10000) {}
  IoBus(const IoBus&) = delete;
  IoBus& operator=(const IoBus&) = delete;

  // `read(port) -> uint8_t` and `write(port, value)` serve [first, last].
  template <class Read, class Write>
  void Claim(uint16_t first, uint16_t last, Read read, Write write) {
    using Pair = Handlers<Read, Write>;
    auto pair = std::make_unique<Pair>(std::move(read), std::move(write));
    const Port port{pair.get(), &Pair::CallRead, &Pair::CallWrite};
    owned_.push_back(std::move(pair));
    for (uint32_t p = first; p <= last; ++p) {
      ports_[p] = port;
      word_writes_[p] = word_writes_[uint16_t(p - 1)] = 0;
    }
  }

  // A device on `port` and `port + 1` (an index and a data register) that takes a word
  // written to `port` in one call: `write_word(port, value)` does what writing the low
  // byte to port and then the high byte to port + 1 does. A later Claim of either port
  // ends it.
  template <class WriteWord>
  void ClaimWordWrite(uint16_t port, WriteWord write_word) {
    using Handler = WordHandler<WriteWord>;
    auto handler = std::make_unique<Handler>(std::move(write_word));
    word_handlers_.push_back(WordPort{handler.get(), &Handler::Call});
    owned_.push_back(std::move(handler));
    word_writes_[port] = uint16_t(word_handlers_.size());
  }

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
  void OutWord(uint16_t port, uint16_t value) const {
    if (const uint16_t word = word_writes_[port]) {
      const WordPort& w = word_handlers_[word - 1];
      return w.write(w.device, port, value);
    }
    Out(port, uint8_t(value));
    Out(uint16_t(port + 1), uint8_t(value >> 8));
  }

 private:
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
  struct WordPort {
    void* device;
    void (*write)(void* device, uint16_t port, uint16_t value);
  };
  struct Port {
    void* device;
    uint8_t (*read)(void* device, uint16_t port);
    void (*write)(void* device, uint16_t port, uint8_t value);
  };
  static uint8_t OpenBusRead(void*, uint16_t) { return 0xFF; }
  static void OpenBusWrite(void*, uint16_t, uint8_t) {}

  std::vector<Port> ports_;
  // Per port: 0, or 1 + the index of its word handler.
  std::vector<uint16_t> word_writes_;
  std::vector<WordPort> word_handlers_;
  std::vector<std::unique_ptr<HandlersBase>> owned_;
};

}  // namespace vt

#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>
#include <xbyak/xbyak.h>

#include "platform/cpu/decoder.h"
#include "platform/cpu/translator/flag_liveness.h"
#include "platform/cpu/translator/stack_guard.h"
#include "platform/cpu/translator/translated_block.h"
#include "platform/cpu/translator/translator.h"

namespace vt::cpu {

// Writes the host code of one block: decodes from the block's entry to the first
// control transfer or the first instruction it does not cover, and emits each
// instruction as host instructions on the host registers of RegisterMap. Exits go to
// stubs apart from the code.
class BlockEmitter : public Xbyak::CodeGenerator {
 public:
  // Code at `at`, exit stubs apart from it at `cold_at`. `check_writes`: every direct
  // write looks at the code map.
  BlockEmitter(BlockTranslator& translator, TranslatedBlock& block, const GuestContext& context, uint8_t* at,
               size_t room, uint8_t* cold_at, size_t cold_room, bool check_writes);
  // The bytes of code written.
  size_t Emit();
  size_t cold_size() const { return cold_.getSize(); }

 private:
  // Decoding and coverage (block_emitter.cpp).
  // Decodes a block from ip into out; the instructions covered. `inline_calls`: a near
  // call whose callee reaches its return without another control transfer goes on
  // into the callee and from its return after the call.
  size_t DecodeFrom(uint16_t ip, std::vector<DecodedInstruction>* out, bool inline_calls = false) const;
  // A call or return decoded as part of the block (DecodeFrom): one that goes on.
  bool GoesOn(size_t k) const { return k + 1 < decoded_.size(); }
  bool Covered(const DecodedInstruction& d) const;
  bool MayExit(size_t k) const;
  bool MayExit(const DecodedInstruction& d, bool guarded, bool ahead, bool same_load) const;
  // Whether a block (decoded from `entry`, `covered` instructions) may jump or call
  // back to its entry or before it: it looks at a stop request first then.
  static bool LinksBack(const std::vector<DecodedInstruction>& block, size_t covered, uint16_t entry);

  // Flag liveness: where the guest flags must be taken (flag_plan.cpp).
  void ComputeFlagLiveness();
  uint16_t LiveAtEnd();
  uint16_t LiveAtEntry(uint16_t ip);
  void RebuildFlags(size_t producer);  // into the flags word, in the cold code
  void RedoProducer(Xbyak::CodeGenerator& g, size_t producer);
  // For a producer of all but CF at k: the one before it that CF can be taken from
  // again (its operands left alone by k), or -1.
  int CarryFrom(size_t k) const;

  // Exits, their stubs and the links to other blocks (block_emitter.cpp).
  // `rebuild`: the producer whose flags the stub takes first (RebuildPlan), or -1.
  const void* ColdStub(const BlockTranslator::ExitInfo* exit, int rebuild = -1);
  const void* ExitAt(size_t k);
  const void* IndirectExit(size_t k);  // a return of instruction k whose guess missed
  // `guess_rel32`: the call's LEA of this landing (PushShadow).
  BlockTranslator::LinkSite& LinkTo(uint16_t ip, const SegmentCache* far_cs, uint8_t* guess_rel32 = nullptr);
  // A Jcc straight to the block at ip once linked.
  void LinkIf(int condition, uint16_t ip, bool fresh);
  BlockTranslator::LinkSite& NewSite(uint16_t ip, const SegmentCache* far_cs);
  void AttentionCheck(const void* exit);

  // Operands and their checks (block_emitter.cpp).
  const SegmentCache& SegmentOf(uint8_t seg) const;
  // The host address of the instruction's memory operand after its checks, or false
  // when the access always faults (an exit is emitted then).
  bool Operand(size_t k, int size, bool write, Xbyak::RegExp* address);
  void EffectiveOffset(const Op& op);  // into r11d
  bool OwnParagraph(uint32_t paragraph) const;
  bool DirectWriteChecked(uint32_t linear) const;
  void CheckWindow(const AccessWindow& w, const Xbyak::Reg32& offset, const Xbyak::Reg32& scratch,
                   const void* fail);
  void CheckCode(const Xbyak::Reg32& offset, uint32_t base, const Xbyak::Reg32& scratch, const void* fail);
  void CheckCodeAt(uint32_t linear, const void* fail);
  Xbyak::Reg8 ByteSource(uint8_t offset);
  Xbyak::Address word_ptr(const Xbyak::RegExp& e) { return word[e]; }
  Xbyak::Address byte_ptr(const Xbyak::RegExp& e) { return byte[e]; }

  // Emits instruction k; false when the block ends with it. The families below each
  // take the instructions of their own: nullopt for any other, else whether the block
  // goes on (false also for an access that always faults, left to the interpreter).
  bool EmitInstruction(size_t k);

  // ALU operations, TEST, INC/DEC, NOT/NEG, MUL/IMUL, shifts (block_emitter_arithmetic.cpp).
  std::optional<bool> EmitArithmetic(size_t k);
  bool JumpTakesHostFlags(size_t k) const;
  bool CapturesFlags(size_t k) const;  // whether FlagsOut(k) takes the host flags into r9
  void FlagsOut(size_t k);
  bool FlagsForLinkNeeded(uint16_t live) const;
  void FlagsForLink(uint16_t live);  // the deferred producer's flags on one path of its jump
  void MergeCarryOverflow(size_t k);
  void CarryIn();
  template <class B>
  void Alu(int n, const Xbyak::Operand& a, const B& b);
  void Shift(int n, const Xbyak::Operand& a, int count);
  template <class F>
  void WithByte(uint8_t offset, F f);

  // The segment-load plan and the descriptor watches (segment_load_plan.cpp).
  std::optional<uint16_t> KnownLoadValue(size_t k) const;
  bool WatchDescriptor(uint16_t selector, uint64_t descriptor);
  void PlanSegmentLoads();

  // MOV forms, LEA, XCHG, CBW/CWD, CLC/STC/CMC, NOP, segment loads (block_emitter_moves.cpp).
  std::optional<bool> EmitMove(size_t k);
  void CheckSegmentLoad(size_t k, uint8_t seg, const Xbyak::Reg16& value);

  // PUSH/POP forms, ENTER/LEAVE and the stack guard (block_emitter_stack.cpp).
  std::optional<bool> EmitStack(size_t k);
  void Push(size_t k, const Xbyak::Reg16* value, uint16_t imm);
  void Pop(size_t k);  // into r11w, SP left alone
  void Popped(size_t k);  // SP past the word Pop read
  void EmitStackGuard(size_t k);

  // LODS/STOS and repeated MOVS/STOS (block_emitter_strings.cpp).
  std::optional<bool> EmitString(size_t k);
  void RepeatInline(size_t k);
  void BulkInline(bool move, bool wide);
  void StoreRegisters();
  void LoadRegisters();

  // Jcc, JCXZ, LOOP, JMP, CALL and RET (block_emitter_control.cpp). `fresh`: the host
  // flags are the guest's.
  std::optional<bool> EmitControl(size_t k, bool fresh);
  int HostCondition(int condition, bool fresh);
  void JumpIf(int condition, Xbyak::Label& target, bool fresh);
  // The displacement of its LEA of the landing, or null where it pushes no guess.
  uint8_t* PushShadow(uint64_t key, Xbyak::Label& landing, bool far);

  BlockTranslator& translator_;
  TranslatedBlock& block_;
  const GuestContext& context_;
  std::vector<DecodedInstruction> decoded_;
  size_t covered_ = 0;
  StackGuard guard_;
  std::vector<bool> same_load_;  // segment loads that leave their register as it was
  FlagLiveness liveness_;
  std::vector<int> rebuild_from_;  // RebuildPlan
  bool fresh_ = false;  // the host flags are the guest's (right after a producer)
  // A producer whose flags the Jcc right after it takes from the host, left to each
  // of the jump's paths to take as far as their targets read them; the flags those read.
  std::optional<size_t> deferred_;
  uint16_t live_at_next_ = FlagUse::kAll, live_at_target_ = FlagUse::kAll;
  std::deque<Xbyak::Label> labels_;
  std::map<size_t, const void*> interpret_exits_;
  Xbyak::Label* repeat_helper_ = nullptr;
  Xbyak::CodeGenerator cold_;
  bool check_writes_ = false;
};

}  // namespace vt::cpu

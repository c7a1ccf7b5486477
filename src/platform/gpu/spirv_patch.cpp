#include "platform/gpu/spirv_patch.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/gpu/formats.h"

namespace Platform::Gpu {
namespace {

enum Op : std::uint32_t {
  OpExtension = 10,
  OpEntryPoint = 15,
  OpCapability = 17,
  OpTypeVector = 23,
  OpTypeImage = 25,
  OpTypePointer = 32,
  OpFunction = 54,
  OpFunctionEnd = 56,
  OpVariable = 59,
  OpLoad = 61,
  OpStore = 62,
  OpDecorate = 71,
  OpVectorShuffle = 79,
  OpLabel = 248,
  OpReturn = 253,
  OpReturnValue = 254,
  OpBeginInvocationInterlockEXT = 5364,
  OpEndInvocationInterlockEXT = 5365,
  OpDecorateString = 5632,
  OpMemberDecorateString = 5633,
};
constexpr std::uint32_t kCapabilityStorageImageExtendedFormats = 49;
constexpr std::uint32_t kCapabilityFragmentShaderPixelInterlock = 5378;
constexpr std::uint32_t kExecutionModePixelInterlockOrdered = 5366;
constexpr const char* kInterlockExtension = "SPV_EXT_fragment_shader_interlock";
constexpr std::uint32_t kStorageClassUniformConstant = 0;
constexpr std::uint32_t kDecorationUserSemantic = 5635;
constexpr std::uint32_t kDecorationUserType = 5636;
constexpr std::size_t kHeaderWords = 5;

struct Instruction {
  const std::uint32_t* words;
  std::uint32_t count;
  std::uint32_t op() const { return words[0] & 0xFFFF; }
};

std::string_view literal(const Instruction& in, std::uint32_t first) {
  const char* text = reinterpret_cast<const char*>(in.words + first);
  return std::string_view(text, strnlen(text, (in.count - first) * 4));
}

bool isDroppedExtension(std::string_view name) {
  return name == "SPV_GOOGLE_hlsl_functionality1" || name == "SPV_GOOGLE_user_type" ||
         name == "SPV_GOOGLE_decorate_string";
}

bool isDropped(const Instruction& in) {
  switch (in.op()) {
    case OpExtension:
      return isDroppedExtension(literal(in, 1));
    case OpDecorateString:
      return in.count > 2 && (in.words[2] == kDecorationUserSemantic || in.words[2] == kDecorationUserType);
    case OpMemberDecorateString:
      return in.count > 3 && (in.words[3] == kDecorationUserSemantic || in.words[3] == kDecorationUserType);
    default:
      return false;
  }
}

class Patcher {
 public:
  Patcher(const std::vector<std::uint32_t>& code, const SpirvPatches& patches)
      : code_(code), patches_(patches.storageFormats), all_(patches), bound_(code[3]) {
    for (std::size_t at = kHeaderWords; at < code.size();) {
      const std::uint32_t count = code[at] >> 16;
      if (count == 0 || at + count > code.size()) break;
      instructions_.push_back({code.data() + at, count});
      at += count;
    }
  }

  std::vector<std::uint32_t> run() {
    out_.assign(code_.begin(), code_.begin() + kHeaderWords);
    planPatches();
    bool capabilitiesDone = false;
    bool globalsDone = false;
    for (const Instruction& in : instructions_) {
      if (!capabilitiesDone && in.op() != OpCapability) {
        capabilitiesDone = true;
        if (needExtendedFormats_ && !hasCapability(kCapabilityStorageImageExtendedFormats)) {
          emit({(2u << 16) | OpCapability, kCapabilityStorageImageExtendedFormats});
        }
        if (all_.interlock) {
          emit({(2u << 16) | OpCapability, kCapabilityFragmentShaderPixelInterlock});
          emitString(OpExtension, kInterlockExtension);
        }
      }
      if (all_.interlock && interlockInstruction(in)) continue;
      if (!globalsDone && in.op() == OpFunction) {
        globalsDone = true;
        emitMovedVariables();
      }
      if (isDropped(in)) continue;
      if (in.op() == OpVariable && movedVariable(in.words[2])) continue;
      std::vector<std::uint32_t> words(in.words, in.words + in.count);
      if (in.op() == OpLoad && in.count >= 4) {
        if (const Move* move = movedVariable(in.words[3])) words[1] = move->imageType;
      }
      if (in.op() == OpDecorate && in.count >= 4) {
        if (!decorationsAdded_) {
          decorationsAdded_ = true;
          for (const DecorationPatch& patch : missingDecorations_) {
            emit({(4u << 16) | OpDecorate, patch.variable, patch.decoration, patch.value});
          }
        }
        for (const DecorationPatch& patch : all_.decorations) {
          if (patch.variable == in.words[1] && patch.decoration == in.words[2]) words[3] = patch.value;
        }
      }
      if (in.op() == OpStore && in.count >= 3) {
        if (auto found = alphaTypes_.find(in.words[1]); found != alphaTypes_.end()) {
          const std::uint32_t splat = bound_++;
          emit({(9u << 16) | OpVectorShuffle, found->second, splat, in.words[2], in.words[2], 3, 3, 3, 3});
          words[2] = splat;
        }
      }
      emit(words);
      if (all_.interlock && in.op() == OpEntryPoint && in.count > 2) {
        entryPoint_ = in.words[2];
        emit({(3u << 16) | 16 /* OpExecutionMode */, entryPoint_, kExecutionModePixelInterlockOrdered});
      }
    }
    out_[3] = bound_;
    return std::move(out_);
  }

 private:
  struct Move {
    std::uint32_t variable;
    std::uint32_t imageType;    // new image type
    std::uint32_t pointerType;  // new pointer type
    std::vector<std::uint32_t> words;  // the OpVariable
  };

  const Instruction* findResult(std::uint32_t id) const {
    for (const Instruction& in : instructions_) {
      if ((in.op() == OpTypeImage || in.op() == OpTypePointer) && in.count > 1 && in.words[1] == id) return &in;
      if (in.op() == OpVariable && in.count > 2 && in.words[2] == id) return &in;
    }
    return nullptr;
  }

  bool hasCapability(std::uint32_t capability) const {
    return std::any_of(instructions_.begin(), instructions_.end(), [&](const Instruction& in) {
      return in.op() == OpCapability && in.words[1] == capability;
    });
  }

  // An existing type with these words after the result id, or 0.
  std::uint32_t findType(std::uint32_t op, const std::vector<std::uint32_t>& operands) const {
    for (const Instruction& in : instructions_) {
      if (in.op() == op && in.count == operands.size() + 2 &&
          std::equal(operands.begin(), operands.end(), in.words + 2)) {
        return in.words[1];
      }
    }
    for (const auto& added : added_) {
      if ((added[0] & 0xFFFF) == op && added.size() == operands.size() + 2 &&
          std::equal(operands.begin(), operands.end(), added.begin() + 2)) {
        return added[1];
      }
    }
    return 0;
  }

  std::uint32_t typeWith(std::uint32_t op, const std::vector<std::uint32_t>& operands) {
    if (std::uint32_t id = findType(op, operands)) return id;
    const std::uint32_t id = bound_++;
    std::vector<std::uint32_t> words{static_cast<std::uint32_t>((operands.size() + 2) << 16) | op, id};
    words.insert(words.end(), operands.begin(), operands.end());
    added_.push_back(std::move(words));
    return id;
  }

  void planDecorations() {
    for (const DecorationPatch& patch : all_.decorations) {
      const bool present = std::any_of(instructions_.begin(), instructions_.end(), [&](const Instruction& in) {
        return in.op() == OpDecorate && in.count >= 4 && in.words[1] == patch.variable &&
               in.words[2] == patch.decoration;
      });
      if (!present) missingDecorations_.push_back(patch);
    }
    for (std::uint32_t output : all_.alphaOutputs) {
      const Instruction* variable = findResult(output);
      if (!variable || variable->op() != OpVariable) continue;
      const Instruction* pointer = findResult(variable->words[1]);
      if (!pointer || pointer->op() != OpTypePointer || pointer->count < 4) continue;
      for (const Instruction& in : instructions_) {
        if (in.op() == OpTypeVector && in.count >= 4 && in.words[1] == pointer->words[3] && in.words[3] == 4) {
          alphaTypes_[output] = in.words[1];
        }
      }
    }
  }

  void planPatches() {
    planDecorations();
    for (const StorageFormatPatch& patch : patches_) {
      const Instruction* variable = findResult(patch.variable);
      if (!variable || variable->op() != OpVariable) continue;
      const Instruction* pointer = findResult(variable->words[1]);
      if (!pointer || pointer->op() != OpTypePointer || pointer->count < 4) continue;
      const Instruction* image = findResult(pointer->words[3]);
      if (!image || image->op() != OpTypeImage || image->count < 9 || image->words[8] == patch.format) continue;
      std::vector<std::uint32_t> operands(image->words + 2, image->words + image->count);
      operands[6] = patch.format;
      Move move;
      move.variable = patch.variable;
      move.imageType = typeWith(OpTypeImage, operands);
      move.pointerType = typeWith(OpTypePointer, {kStorageClassUniformConstant, move.imageType});
      move.words.assign(variable->words, variable->words + variable->count);
      move.words[1] = move.pointerType;
      moves_.push_back(std::move(move));
      if (isExtendedStorageFormat(patch.format)) needExtendedFormats_ = true;
    }
  }

  const Move* movedVariable(std::uint32_t id) const {
    for (const Move& move : moves_) {
      if (move.variable == id) return &move;
    }
    return nullptr;
  }

  void emitMovedVariables() {
    for (const auto& words : added_) emit(words);
    for (const Move& move : moves_) emit(move.words);
  }

  void emit(const std::vector<std::uint32_t>& words) { out_.insert(out_.end(), words.begin(), words.end()); }

  void emitString(std::uint32_t op, const std::string_view text) {
    std::vector<std::uint32_t> packed(text.size() / 4 + 1, 0);
    std::memcpy(packed.data(), text.data(), text.size());
    emit({static_cast<std::uint32_t>((packed.size() + 1) << 16) | op});
    emit(packed);
  }

  // The critical section around the entry function's body: it begins after
  // the variables of its first block and ends before each return. Discards
  // are demotes, so every invocation leaves through a return. Emits what
  // goes before the instruction; true when the instruction itself is
  // dropped (an interlock the code already has).
  bool interlockInstruction(const Instruction& in) {
    if (in.op() == OpBeginInvocationInterlockEXT || in.op() == OpEndInvocationInterlockEXT) return true;
    if (in.op() == OpFunction && in.count > 2 && in.words[2] == entryPoint_) {
      inEntry_ = true;
      beginPending_ = true;
      return false;
    }
    if (!inEntry_) return false;
    if (in.op() == OpFunctionEnd) {
      inEntry_ = false;
      return false;
    }
    if (beginPending_ && in.op() != OpLabel && in.op() != OpVariable && labelSeen_) {
      emit({(1u << 16) | OpBeginInvocationInterlockEXT});
      beginPending_ = false;
    }
    if (in.op() == OpLabel) labelSeen_ = true;
    if (in.op() == OpReturn || in.op() == OpReturnValue) emit({(1u << 16) | OpEndInvocationInterlockEXT});
    return false;
  }

  const std::vector<std::uint32_t>& code_;
  const std::vector<StorageFormatPatch>& patches_;
  const SpirvPatches& all_;
  std::uint32_t bound_;
  std::vector<DecorationPatch> missingDecorations_;
  bool decorationsAdded_ = false;
  std::map<std::uint32_t, std::uint32_t> alphaTypes_;  // output variable -> its vector type
  std::vector<Instruction> instructions_;
  std::vector<std::vector<std::uint32_t>> added_;
  std::vector<Move> moves_;
  bool needExtendedFormats_ = false;
  std::uint32_t entryPoint_ = 0;
  bool inEntry_ = false;
  bool beginPending_ = false;
  bool labelSeen_ = false;
  std::vector<std::uint32_t> out_;
};

}  // namespace

std::vector<std::uint32_t> patchSpirv(const std::vector<std::uint32_t>& code, const SpirvPatches& patches) {
  if (code.size() < kHeaderWords) return code;
  return Patcher(code, patches).run();
}

std::vector<std::uint32_t> patchSpirv(const std::vector<std::uint32_t>& code,
                                      const std::vector<StorageFormatPatch>& patches) {
  SpirvPatches all;
  all.storageFormats = patches;
  return patchSpirv(code, all);
}

}  // namespace Platform::Gpu

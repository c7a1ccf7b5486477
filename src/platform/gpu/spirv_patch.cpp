#include "platform/gpu/spirv_patch.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "platform/gpu/formats.h"

namespace Platform::Gpu {
namespace {

enum Op : std::uint32_t {
  OpExtension = 10,
  OpEntryPoint = 15,
  OpCapability = 17,
  OpTypeVoid = 19,
  OpTypeBool = 20,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypeVector = 23,
  OpTypeImage = 25,
  OpTypePointer = 32,
  OpTypeForwardPointer = 39,
  OpConstant = 43,
  OpConstantComposite = 44,
  OpFunction = 54,
  OpFunctionEnd = 56,
  OpVariable = 59,
  OpLoad = 61,
  OpStore = 62,
  OpDecorate = 71,
  OpVectorShuffle = 79,
  OpImageWrite = 99,
  OpBitcast = 124,
  OpIAdd = 128,
  OpSelect = 169,
  OpINotEqual = 171,
  OpShiftRightLogical = 194,
  OpBitwiseAnd = 199,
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
      if (auto found = halfStores_.find(in.words); found != halfStores_.end()) {
        std::uint32_t& value = words[in.op() == OpStore ? 2 : 3];
        value = emitNearestHalf(value, found->second);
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
    planHalfStores();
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

  // The components of a type of 32-bit floats (a scalar or a vector); 0 for
  // any other type.
  std::uint32_t floatComponents(std::uint32_t type) const {
    const auto found = types_.find(type);
    if (found == types_.end()) return 0;
    const Instruction& in = *found->second;
    if (in.op() == OpTypeFloat) return in.count >= 3 && in.words[2] == 32 ? 1 : 0;
    if (in.op() != OpTypeVector || in.count < 4) return 0;
    return floatComponents(in.words[2]) == 1 ? in.words[3] : 0;
  }

  // The types, and the type of each value that the function bodies, the
  // global constants and the variables make (type, result, ...).
  void indexValueTypes() {
    bool inFunctions = false;
    for (const Instruction& in : instructions_) {
      const std::uint32_t op = in.op();
      if (op >= OpTypeVoid && op <= OpTypeForwardPointer && in.count > 1) types_[in.words[1]] = &in;
      if (op == OpFunction) inFunctions = true;
      const bool global = op == 1 /* OpUndef */ || op == OpVariable || (op >= OpConstant && op <= 52);
      if ((inFunctions || global) && in.count >= 3 && types_.count(in.words[1])) valueTypes_[in.words[2]] = in.words[1];
    }
  }

  // A storage image's format as the pass writes it: the one patched in for
  // the bound view, or the declared one.
  std::uint32_t storageFormat(const Instruction& variable) const {
    const std::uint32_t id = variable.words[2];
    for (const StorageFormatPatch& patch : patches_) {
      if (patch.variable == id) return patch.format;
    }
    const Instruction* pointer = findResult(variable.words[1]);
    if (!pointer || pointer->op() != OpTypePointer || pointer->count < 4) return 0;
    const Instruction* image = findResult(pointer->words[3]);
    return image && image->op() == OpTypeImage && image->count >= 9 ? image->words[8] : 0;
  }

  void planHalfStore(const Instruction& store, std::uint32_t type) {
    const std::uint32_t n = floatComponents(type);
    if (n == 0) return;
    halfStores_[store.words] = type;
    if (rounding_.count(n)) return;
    // The types and constants go with the global declarations.
    Rounding r;
    const std::uint32_t u = typeWith(OpTypeInt, {32, 0});
    const std::uint32_t b = typeWith(OpTypeBool, {});
    r.uints = n == 1 ? u : typeWith(OpTypeVector, {u, n});
    r.bools = n == 1 ? b : typeWith(OpTypeVector, {b, n});
    const auto constant = [&](std::uint32_t value) {
      const std::uint32_t scalar = bound_++;
      added_.push_back({(4u << 16) | OpConstant, u, scalar, value});
      if (n == 1) return scalar;
      const std::uint32_t vector = bound_++;
      std::vector<std::uint32_t> words{((3 + n) << 16) | OpConstantComposite, r.uints, vector};
      words.insert(words.end(), n, scalar);
      added_.push_back(std::move(words));
      return vector;
    };
    r.exponent = constant(0x7f800000);
    r.belowHalf = constant(0xfff);
    r.shift = constant(13);
    r.one = constant(1);
    r.kept = constant(0xffffe000);
    rounding_[n] = r;
  }

  void planHalfStores() {
    if (all_.halfOutputs.empty() && !all_.roundHalfImageWrites) return;
    indexValueTypes();
    std::set<std::uint32_t> halfImages;  // storage variables, then the images loaded from them
    for (const Instruction& in : instructions_) {
      if (in.op() == OpVariable && in.count >= 3 && all_.roundHalfImageWrites && storageFormat(in) == kSpvRgba16f) {
        halfImages.insert(in.words[2]);
      }
      if (in.op() == OpLoad && in.count >= 4 && halfImages.count(in.words[3])) halfImages.insert(in.words[2]);
      if (in.op() == OpImageWrite && in.count >= 4 && halfImages.count(in.words[1])) {
        if (const auto type = valueTypes_.find(in.words[3]); type != valueTypes_.end()) planHalfStore(in, type->second);
      }
      if (in.op() == OpStore && in.count >= 3 &&
          std::find(all_.halfOutputs.begin(), all_.halfOutputs.end(), in.words[1]) != all_.halfOutputs.end()) {
        const Instruction* variable = findResult(in.words[1]);
        const Instruction* pointer = variable ? findResult(variable->words[1]) : nullptr;
        if (pointer && pointer->op() == OpTypePointer && pointer->count >= 4) planHalfStore(in, pointer->words[3]);
      }
    }
  }

  // The value rounded to the nearest half (ties to even) as a float, which
  // converts to that half whichever way the device rounds: the bits below
  // a half's mantissa rounded away, but for infinities and NaN. Below the
  // smallest normal half (6e-5) the device's rounding stays, an error too
  // small to matter.
  std::uint32_t emitNearestHalf(std::uint32_t value, std::uint32_t type) {
    const Rounding& r = rounding_.at(floatComponents(type));
    const auto op = [&](std::uint32_t code, std::uint32_t resultType, std::initializer_list<std::uint32_t> operands) {
      const std::uint32_t id = bound_++;
      std::vector<std::uint32_t> words{static_cast<std::uint32_t>((operands.size() + 3) << 16) | code, resultType, id};
      words.insert(words.end(), operands);
      emit(words);
      return id;
    };
    const std::uint32_t bits = op(OpBitcast, r.uints, {value});
    const std::uint32_t exponent = op(OpBitwiseAnd, r.uints, {bits, r.exponent});
    const std::uint32_t finite = op(OpINotEqual, r.bools, {exponent, r.exponent});
    const std::uint32_t odd = op(OpBitwiseAnd, r.uints, {op(OpShiftRightLogical, r.uints, {bits, r.shift}), r.one});
    const std::uint32_t up = op(OpIAdd, r.uints, {op(OpIAdd, r.uints, {bits, r.belowHalf}), odd});
    const std::uint32_t rounded = op(OpBitwiseAnd, r.uints, {up, r.kept});
    return op(OpBitcast, type, {op(OpSelect, r.uints, {finite, rounded, bits})});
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
  // Rounding to the nearest half: the ids it uses for n components.
  struct Rounding {
    std::uint32_t uints, bools;
    std::uint32_t exponent, belowHalf, shift, one, kept;
  };
  std::map<std::uint32_t, Rounding> rounding_;
  std::map<const std::uint32_t*, std::uint32_t> halfStores_;  // store or image write -> the value's type
  std::map<std::uint32_t, const Instruction*> types_;
  std::map<std::uint32_t, std::uint32_t> valueTypes_;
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

#include "platform/gpu/give_way.h"

namespace Platform::Gpu {
namespace {

thread_local HostGiveWay* t_current = nullptr;

}  // namespace

HostGiveWay::HostGiveWay(const std::atomic<bool>* flag) : flag_(flag), outer_(t_current) { t_current = this; }

HostGiveWay::~HostGiveWay() { t_current = outer_; }

HostGiveWay* HostGiveWay::current() { return t_current; }

}  // namespace Platform::Gpu

// The configuration part's descriptors, registered by the core's built-in module.
#include "config_core.h"
#include "kernel/builtin/builtin.h"

namespace qecore {
namespace {

const QeTypeDescriptor* const kDescriptors[] = {
    &config::kManagerDescriptor,        &config::kConfigurerDescriptor,
    &config::kManagerInterfaceDescriptor, &config::kConfigurerInterfaceDescriptor,
    &config::kAnalyzerResultDescriptor, &config::kAnalyzerResultInterfaceDescriptor,
};

}  // namespace

const DescriptorList kConfigDescriptors = {kDescriptors, sizeof kDescriptors / sizeof kDescriptors[0]};

}  // namespace qecore

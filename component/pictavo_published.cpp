// TPictavo's published properties, as form files store them and the designer shows them:
// the identity and the events, then the settings as their descriptors publish them.
#include <algorithm>
#include <array>

#include "component/pictavo.h"
#include "component/pictavo_settings.h"
#include "platform/framework/typinfo.h"

namespace Pictavo {
namespace {

template <std::size_t N, std::size_t M>
constexpr std::array<TPropInfo, N + M> Joined(const std::array<TPropInfo, N>& first,
                                              const std::array<TPropInfo, M>& second) {
  std::array<TPropInfo, N + M> all{};
  std::copy(first.begin(), first.end(), all.begin());
  std::copy(second.begin(), second.end(), all.begin() + N);
  return all;
}

}  // namespace

const TClassInfo& TPictavo::ClassInfo() {
  static constexpr std::array kIdentityAndEvents = {
      StringProperty<&TPictavo::FProductFamily>("ProductFamily"),
      StringProperty<&TPictavo::FProductName>("ProductName"),
      StringProperty<&TPictavo::FManufacturer>("Manufacturer"),
      EventProperty<&TPictavo::FOnCapture, &TPictavo::SetOnCapture>("OnCapture"),
      EventProperty<&TPictavo::FOnCaptureCancel>("OnCaptureCancel"),
      EventProperty<&TPictavo::FOnCaptureFailure>("OnCaptureFailure"),
      EventProperty<&TPictavo::FOnLayout, &TPictavo::SetOnLayout>("OnLayout"),
      EventProperty<&TPictavo::FOnRawData, &TPictavo::SetOnRawData>("OnRawData"),
  };
  static constexpr auto kProperties = Joined(kIdentityAndEvents, TPictavoSettings::Published());
  static constexpr TClassInfo kInfo = PublishClass<TPictavo>("TPictavo", &TComponent::ClassInfo, kProperties);
  return kInfo;
}

namespace {
// Form files name the class "TPictavo"; the reader finds it here while this module is loaded.
const TClassRegistration kRegistration(TPictavo::ClassInfo());
}  // namespace

}  // namespace Pictavo

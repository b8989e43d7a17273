// TPictavo's published properties, as form files store them and the designer shows them.
// Enumerations are stored by the member names of the settings' tables.
#include "component/pictavo.h"
#include "platform/framework/typinfo.h"
#include "protocol/setting_tables.h"

namespace Pictavo {

const TClassInfo& TPictavo::ClassInfo() {
  static constexpr TPropInfo kProperties[] = {
      StringProperty<&TPictavo::FProductFamily>("ProductFamily"),
      StringProperty<&TPictavo::FProductName>("ProductName"),
      StringProperty<&TPictavo::FManufacturer>("Manufacturer"),
      EventProperty<&TPictavo::FOnCapture, &TPictavo::SetOnCapture>("OnCapture"),
      EventProperty<&TPictavo::FOnCaptureCancel>("OnCaptureCancel"),
      EventProperty<&TPictavo::FOnCaptureFailure>("OnCaptureFailure"),
      EventProperty<&TPictavo::FOnLayout, &TPictavo::SetOnLayout>("OnLayout"),
      EventProperty<&TPictavo::FOnRawData, &TPictavo::SetOnRawData>("OnRawData"),
      EnumProperty<&TPictavo::GetBDReduction, &TPictavo::SetBDReduction>("BDReduction", kBDReductionTable.Names,
                                                                           bdrDefault),
      EnumProperty<&TPictavo::GetBitDepth, &TPictavo::SetBitDepth>("BitDepth", kBitDepthTable.Names, bdDefault),
      BooleanProperty<&TPictavo::FFastUI, &TPictavo::SetFastUI>("FastUI", true),
      EnumProperty<&TPictavo::GetIndicators, &TPictavo::SetIndicators>("Indicators", kIndicatorsTable.Names,
                                                                         pctbDefault),
      EnumProperty<&TPictavo::GetLightPath, &TPictavo::SetLightPath>("LightPath", kLightPathTable.Names, lpDefault),
      EnumProperty<&TPictavo::GetOrientation, &TPictavo::SetOrientation>("orientation", kOrientationTable.Names,
                                                                           orDefault),
      EnumProperty<&TPictavo::GetPixelFlavor, &TPictavo::SetPixelFlavor>("PixelFlavor", kPixelFlavorTable.Names,
                                                                           pfDefault),
      EnumProperty<&TPictavo::GetPixelType, &TPictavo::SetPixelType>("PixelType", kPixelTypeTable.Names, ptDefault),
      EnumProperty<&TPictavo::GetUnits, &TPictavo::SetUnits>("Units", kUnitsTable.Names, pctuDefault),
      IntegerProperty<&TPictavo::FXferCount, &TPictavo::SetXFerCount>("XFerCount", 1),
      IntegerProperty<&TPictavo::GetXRes, &TPictavo::SetXRes>("XRes", 0),
      IntegerProperty<&TPictavo::GetYRes, &TPictavo::SetYRes>("YRes", 0),
  };
  static constexpr TClassInfo kInfo = PublishClass<TPictavo>("TPictavo", &TComponent::ClassInfo, kProperties);
  return kInfo;
}

namespace {
// Form files name the class "TPictavo"; the reader finds it here while this module is loaded.
const TClassRegistration kRegistration(TPictavo::ClassInfo());
}  // namespace

}  // namespace Pictavo

// Field descriptors and value-string tables of the hardware-configuration block.
#include "QvrHwCfgTables.h"

namespace {

const char *const kPCBValues[] = {
    "E60600", "E606A0", "E606B0", "E606C0", "E606D0", "E606E0",
    "E606F0", "E606G0", "E606H0", "E606J0", "E606K0", "E606L0",
    "E70600", "E706A0", "E706B0", "E706C0", "E706D0", "E706E0",
    "E706F0", "E706G0", "E706H0", "E706J0", "E706K0", "E706L0",
    "E80600", "E806A0", "E806B0", "E806C0", "E806D0", "E806E0",
    "E806F0", "E806G0", "E806H0", "E806J0", "E806K0", "E806L0",
    "E13600", "E136A0", "E136B0", "E136C0", "E136D0", "E136E0",
    "E136F0", "E136G0", "E136H0", "E136J0", "E136K0", "E136L0",
    "E68600", "E686A0", "E686B0", "E686C0", "E686D0", "E686E0",
    "E686F0", "E686G0", "E686H0", "E686J0", "E686K0", "E686L0",
    "E78600", "E786A0", "E786B0", "E786C0", "E786D0", "E786E0",
    "E786F0", "E786G0", "E786H0", "E786J0", "E786K0", "E786L0",
    "E10600", "E106A0", "E106B0", "E106C0", "E106D0", "E106E0",
    "E106F0", "E106G0", "E106H0", "E106J0", "E106K0", "E106L0",
    "E47600", "E476A0", "E476B0", "E476C0", "E476D0", "E476E0",
    "E476F0", "E476G0", "E476H0", "E476J0", "E476K0", "E476L0",
    "E73600", "E736A0", "E736B0", "E736C0", "E736D0", "E736E0",
    "E736F0", "E736G0", "E736H0", "E736J0", "E736K0", "E736L0",
    "E90600", "E906A0", "E906B0", "E906C0", "E906D0", "E906E0",
    "E606C0",
};
const char *const kKeyPadValues[] = {
    "MX357", "MX357+Wheel", "MX357+Joystick", "MX35-5inch", "1Key", "E60600KEY",
    "E70600KEY", "E80600KEY", "E13600KEY", "E68600KEY", "E78600KEY", "FL_Key",
    "NO_Key", "FL+HOME", "HOME_Key", "L+R+B", "FL+HOMEPAD", "RETURN+HOME+MENU",
    "HOMEPAD", "L+R+SEL", "PCSTD", "NC", "LEFT+RIGHT+HOME+MENU", "L1+L2+R1+R2+TP",
    "L1+L2+R1+R2+HOME", "L1+L2+R1+R2+FL", "PGUP+PGDN", "U+D+TP", "PGUP+PGDN+HOME", "TTS",
    "1+2+3+4", "acep13", "2BUTTON+DOOR",
};
const char *const kAudioCodecValues[] = {
    "No", "ALC5623", "ALC5640", "NC", "RTL8821CS", "RTL8822BS",
    "ALC5645", "B300", "B810",
};
const char *const kAudioAmpValues[] = {
    "No", "TPA2016", "NC", "LM48511",
};
const char *const kWifiValues[] = {
    "No", "AW-GH381", "AW-GH321", "GB9619", "PW621", "WC160",
    "WC121", "WC121A2", "RTL8189", "AP6476", "NC", "RTL8821CS",
    "RTL8822BS", "RTL8192", "RTL8723DS", "CYW43455", "88W8987", "MT8113T",
    "RTL8822CS",
};
const char *const kBTValues[] = {
    "No", "AW-GH381", "AW-GH105", "AP6476", "CC2640", "NC",
    "RTL8821CS", "RTL8822BS", "RTL8723DS", "CYW43455", "88W8987", "MT8113T",
    "RTL8822CS",
};
const char *const kMobileValues[] = {
    "No", "Moto 3G", "NC", "GL852G", "SIM7100", "SIM7070G",
    "BG96",
};
const char *const kTouchCtrlValues[] = {
    "No", "TSC2004", "Wacom Digitizer", "Waltop Digitizer", "AUO-TP2", "neonode",
    "PVI", "ITE", "neonode_v2", "ektf2132", "NC", "neonode_v3",
    "ft5x0x", "CC2640", "CYTT21X", "FT6436", "Hanvon Digitizer", "GTXX",
    "GTXX_NO_PEN", "ekth6", "FT5426", "EETI_EXC80",
};
const char *const kTouchTypeValues[] = {
    "No", "R-Type", "Digitizer", "C-Type", "IR-Type", "NC",
};
const char *const kDisplayCtrlValues[] = {
    "S1D13521", "S1D13522", "K1900", "M166E", "MX508", "K1901",
    "MX508+TPS65185", "MX6SL+TPS65185", "MX6SL+FP9928", "NC", "IT8951+FP9928", "MX7D+TPS65185",
    "MX6ULL+FP9928", "MX6SLL+FP9928", "IT8951_USB", "MX6SLL+TPS65185", "MX6ULL+TPS65185", "MX6DL+TPS65185",
    "MX6DL+FP9928", "MX6SL+SY7636", "MX6ULL+SY7636", "MX6SLL+SY7636", "MX6DL+SY7636", "B300+TPS65185",
    "B300+SY7636", "B810+SY7636", "MX6SLL+JD9930", "MX6ULL+JD9930", "B300+JD9930", "B810+JD9930",
    "MT8113T+SY7636", "MT8113T+JD9930", "T2001", "MT8113T+G2194",
};
const char *const kDisplayPanelValues[] = {
    "6\" Left EPD", "6\" Right EPD", "9\" Right EPD", "5\" Left EPD", "5\" Right EPD", "6\" Top EPD",
    "6\" Bottom EPD", "5\" Top EPD", "5\" Bottom EPD", "6.8\" Top EPD", "6.8\" Bottom EPD", "NC",
    "13.3\" Left EPD", "13.3\" Right EPD", "13.3\" Bottom EPD", "13.3\" Top EPD", "7.8\" Bottom EPD", "7.8\" Top EPD",
    "7.8\" Left EPD", "7.8\" Right EPD", "7.3\" Bottom EPD", "7.3\" Top EPD", "7.3\" Left EPD", "7.3\" Right EPD",
    "4.7\" Bottom EPD", "4.7\" Top EPD", "4.7\" Left EPD", "4.7\" Right EPD", "10.3\" Top EPD", "10.3\" Bottom EPD",
    "10.3\" Left EPD", "10.3\" Right EPD", "8\" Bottom EPD", "8\" Top EPD", "8\" Left EPD", "8\" Right EPD",
    "7\" Bottom EPD", "7\" Top EPD", "7\" Left EPD", "7\" Right EPD",
};
const char *const kRSensorValues[] = {
    "No", "Rotary Encoder", "G Sensor", "KL25", "MMA8X5X", "NC",
    "KX122", "KXTJ3", "STK8331",
};
const char *const kMicroPValues[] = {
    "MSP430", "RC5T619", "No", "NC",
};
const char *const kCustomerValues[] = {
    "0", "1", "2", "3", "4", "5",
    "6", "7", "8", "9", "10", "11",
    "12", "13", "14", "15", "16", "17",
    "18", "19", "20", "21", "22", "23",
    "24", "25", "26", "27", "28", "29",
    "30", "31", "32", "33", "34",
};
const char *const kBatteryValues[] = {
    "1000mA", "1500mA", "No", "NC", "AAAx2", "AAAx3",
    "AAx2", "AAx3", "3000mA", "300mA", "1200mA", "1050mA",
    "SP284657-1000mA", "BatteryPack_12V", "PR-284983N-1500mA", "PR-248899G-3000mA", "EVE254385N-1000mA", "AVALI-C-3000mA",
    "AVALI-C-3400mA", "PR-248899G-3000mA.C2", "EVE254385N-1000mA.C2", "1200mAx2", "PT286090-2100mA", "EVE2275A7GH-2500mA",
    "JL258294PL-2000mAx2", "TSWB-LYP60AHAx3", "2050mA",
};
const char *const kLedValues[] = {
    "TYPE1", "RGB", "RG", "RGH", "W", "G",
    "No", "WH", "NC", "R",
};
const char *const kRamSizeValues[] = {
    "128MB", "64MB", "256MB", "512MB", "1024MB", "2048MB",
    "4096MB", "NC", "3072MB",
};
const char *const kIFlashValues[] = {
    "Micro SD", "NAND Flash", "eMMC", "SPI Flash", "SATA-HDD", "NC",
};
const char *const kExternalMemValues[] = {
    "No", "SD", "Micro SD", "NC",
};
const char *const kRootFsTypeValues[] = {
    "Ext2", "Ext3", "Ext4", "Vfat", "NC", "RAW",
};
const char *const kSysPartTypeValues[] = {
    "TYPE1", "TYPE2", "TYPE3", "TYPE4", "TYPE5", "TYPE6",
    "TYPE7", "TYPE8", "TYPE9", "TYPE10", "TYPE11", "TYPE12",
    "TYPE13", "TYPE14", "TYPE15", "NC", "TYPE16", "TYPE17",
    "TYPE18", "TYPEG1", "TYPE19", "TYPE20", "TYPE21", "TYPE22",
    "TYPE23", "TYPE24", "TYPE25", "TYPE26", "TYPE27", "TYPE28",
};
const char *const kCPUValues[] = {
    "mx35", "m166e", "mx50", "x86", "mx6", "mx6sl",
    "it8951", "i386", "mx7d", "mx6ull", "mx6sll", "mx6dl",
    "rk3368", "rk3288", "b300", "b810", "mt8113t",
};
const char *const kUIStyleValues[] = {
    "Dulmaro", "Customer UI", "Android", "NC",
};
const char *const kRAMTypeValues[] = {
    "MDDR", "DDR2", "K4X2G323PC", "K4X2G323PD", "DDR3", "LPDDR2",
    "W97BH2KB", "NT6TL64M32B", "No", "NC", "LPDDR3", "DDR4",
    "LPDDR4",
};
const char *const kUIConfigValues[] = {
    "Normal", "Normal2", "AD", "RD", "NC",
};
const char *const kDisplayResolutionValues[] = {
    "800x600", "1024x758", "1024x768", "1440x1080", "1366x768", "1448x1072",
    "1600x1200", "400x375x2", "1872x1404", "960x540", "NC", "2200x1650",
    "1440x640x4", "1600x1200x4", "1920x1440", "1264x1680", "1680x1264", "1920x1440",
};
const char *const kFrontLightValues[] = {
    "No", "TABLE0", "TABLE0+", "TABLE0a", "TABLE1+", "TABLE2+",
    "TABLE3+", "TABLE4+", "TABLE5+", "TABLE6+", "TABLE7+", "TABLE8+",
    "TABLE9+", "TABLE10+", "TABLE11+", "TABLE12+", "TABLE13+", "TABLE14+",
    "TABLE15+", "TABLE16+",
};
const char *const kCPUFreqValues[] = {
    "NC", "800M", "1G", "1.2G", "1.8G",
};
const char *const kHallSensorValues[] = {
    "No", "TLE4913", "NC",
};
const char *const kDisplayBusWidthValues[] = {
    "8Bits", "16Bits", "8Bits_mirror", "16Bits_mirror", "NC",
};
const char *const kFrontLightFlagsValues[] = {
    "BootON", "TABLE1X", "EN_INV", "None", "None", "None",
    "None", "None",
};
const char *const kPCBFlagsValues[] = {
    "NO_KeyMatrix", "FPC_Touch", "LOGO_LED", "RD_MODE", "EPD_LV", "EPDVDD_STDALONE",
    "HP_DETECT", "ISD_1V8",
};
const char *const kFrontLightLEDrvValues[] = {
    "SY7201", "A8169", "No", "SY7311A", "LM3630", "LM3630+SY7201",
    "LM3630+SY7311A", "NC", "SY7208", "TLC5947", "AW99703",
};
const char *const kPCBLVLValues[] = {
    "A", "B", "C", "D", "E", "F",
    "G", "H", "I", "J", "K", "L",
    "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X",
    "Y", "Z",
};
const char *const kHOMELEDPWMValues[] = {
    "No", "MSP430", "GPIO", "NC",
};
const char *const kPMICValues[] = {
    "No", "RC5T619", "NC", "BD71815", "RK3368", "RK818-1",
    "BD71828",
};
const char *const kFLPWMValues[] = {
    "MSP430", "HT68F20", "LM3630", "NC", "MSP430+LM3630", "LM3630x2",
    "LM3630x1a", "LM3630x1b", "TLC5947", "LM36922", "LM36922x2", "AW99703",
    "AW99703x2",
};
const char *const kRTCValues[] = {
    "MSP430", "RC5T619", "No", "NC", "BD71815", "RK3368",
    "BD71828",
};
const char *const kBootOptValues[] = {
    "ESD",
};
const char *const kGPSValues[] = {
    "No", "AP6476", "NC",
};
const char *const kFMValues[] = {
    "No", "AP6476", "NC",
};
const char *const kLightSensorValues[] = {
    "No", "STK2203", "Si114x", "NC",
};
const char *const kGPUValues[] = {
    "NC", "MX508", "MX6SL", "NO",
};
const char *const kPCBFlags2Values[] = {
    "eMMC@SD1", "WiFi@SD2", "eMMC@SD2", "USB_TYPEC", "Cilix", "VDDR_INC",
    "None", "None",
};
const char *const kEPDFlagsValues[] = {
    "NO_VDD_CTRL", "LP_PANEL", "ACEP", "CFA", "XON", "None",
    "None", "None",
};
const char *const kLANValues[] = {
    "No", "LAN8720",
};
const char *const kMobileIFValues[] = {
    "NC", "USB", "UART", "I2C", "SPI",
};
const char *const kPIRValues[] = {
    "No", "GPIO",
};
const char *const kPanelLaminationSrcValues[] = {
    "NC", "KOTL",
};
const char *const kTTSValues[] = {
    "No", "s1v3s3xx",
};
const char *const kTestFlagsValues[] = {
    "0", "1", "2", "3", "4", "5",
    "6", "7",
};
const char *const kEPDCFAREVValues[] = {
    "Gen1", "Gen2", "Gen3", "Gen4", "NC",
};
const char *const kPanelModelValues[] = {
    "NC", "ED070KH3", "ED080KH1", "ED060KHC", "ED060XHC",
};
const char *const kACEPPWRValues[] = {
    "5V", "12V",
};
const char *const kEPDCFARotateValues[] = {
    "NC", "0", "90", "180", "270",
};

} // namespace

HwConfigField gQvrHwCfgFields[QVR_HWCONFIG_FIELDS] = {
    {"v0.1", "PCB", int(std::size(kPCBValues)), kPCBValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "KeyPad", int(std::size(kKeyPadValues)), kKeyPadValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "AudioCodec", int(std::size(kAudioCodecValues)), kAudioCodecValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "AudioAmp", int(std::size(kAudioAmpValues)), kAudioAmpValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "Wifi", int(std::size(kWifiValues)), kWifiValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "BT", int(std::size(kBTValues)), kBTValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "Mobile", int(std::size(kMobileValues)), kMobileValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "TouchCtrl", int(std::size(kTouchCtrlValues)), kTouchCtrlValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "TouchType", int(std::size(kTouchTypeValues)), kTouchTypeValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "DisplayCtrl", int(std::size(kDisplayCtrlValues)), kDisplayCtrlValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "DisplayPanel", int(std::size(kDisplayPanelValues)), kDisplayPanelValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "RSensor", int(std::size(kRSensorValues)), kRSensorValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "MicroP", int(std::size(kMicroPValues)), kMicroPValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "Customer", int(std::size(kCustomerValues)), kCustomerValues, QVR_HWCFG_FIELD_ENUM, QVR_HWCFG_FIELD_SW},
    {"v0.1", "Battery", int(std::size(kBatteryValues)), kBatteryValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "Led", int(std::size(kLedValues)), kLedValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "RamSize", int(std::size(kRamSizeValues)), kRamSizeValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "IFlash", int(std::size(kIFlashValues)), kIFlashValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.1", "ExternalMem", int(std::size(kExternalMemValues)), kExternalMemValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.2", "RootFsType", int(std::size(kRootFsTypeValues)), kRootFsTypeValues, QVR_HWCFG_FIELD_ENUM, QVR_HWCFG_FIELD_SW},
    {"v0.3", "SysPartType", int(std::size(kSysPartTypeValues)), kSysPartTypeValues, QVR_HWCFG_FIELD_ENUM, QVR_HWCFG_FIELD_SW},
    {"v0.4", "ProgressXHiByte", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v0.4", "ProgressXLoByte", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v0.4", "ProgressYHiByte", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v0.4", "ProgressYLoByte", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v0.4", "ProgressCnts", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v0.5", "ContentType", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v0.6", "CPU", int(std::size(kCPUValues)), kCPUValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.7", "UIStyle", int(std::size(kUIStyleValues)), kUIStyleValues, QVR_HWCFG_FIELD_ENUM, QVR_HWCFG_FIELD_SW},
    {"v0.8", "RAMType", int(std::size(kRAMTypeValues)), kRAMTypeValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v0.9", "UIConfig", int(std::size(kUIConfigValues)), kUIConfigValues, QVR_HWCFG_FIELD_ENUM, QVR_HWCFG_FIELD_SW},
    {"v1.0", "DisplayResolution", int(std::size(kDisplayResolutionValues)), kDisplayResolutionValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v1.1", "FrontLight", int(std::size(kFrontLightValues)), kFrontLightValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v1.2", "CPUFreq", int(std::size(kCPUFreqValues)), kCPUFreqValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v1.3", "HallSensor", int(std::size(kHallSensorValues)), kHallSensorValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v1.4", "DisplayBusWidth", int(std::size(kDisplayBusWidthValues)), kDisplayBusWidthValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v1.5", "FrontLight_Flags", int(std::size(kFrontLightFlagsValues)), kFrontLightFlagsValues, QVR_HWCFG_FIELD_FLAGS, 0},
    {"v1.6", "PCB_Flags", int(std::size(kPCBFlagsValues)), kPCBFlagsValues, QVR_HWCFG_FIELD_FLAGS, 0},
    {"v1.7", "FrontLight_LEDrv", int(std::size(kFrontLightLEDrvValues)), kFrontLightLEDrvValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v1.8", "VCOM_10mV_HiByte", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v1.8", "VCOM_10mV_LoByte", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v1.9", "PCB_REV", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.0", "PCB_LVL", int(std::size(kPCBLVLValues)), kPCBLVLValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.1", "HOME_LED_PWM", int(std::size(kHOMELEDPWMValues)), kHOMELEDPWMValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.1", "PMIC", int(std::size(kPMICValues)), kPMICValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.1", "FL_PWM", int(std::size(kFLPWMValues)), kFLPWMValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.1", "RTC", int(std::size(kRTCValues)), kRTCValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.2", "BootOpt", int(std::size(kBootOptValues)), kBootOptValues, QVR_HWCFG_FIELD_FLAGS, 0},
    {"v2.3", "Touch2Ctrl", int(std::size(kTouchCtrlValues)), kTouchCtrlValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.3", "Touch2Type", int(std::size(kTouchTypeValues)), kTouchTypeValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.4", "GPS", int(std::size(kGPSValues)), kGPSValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.4", "FM", int(std::size(kFMValues)), kFMValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.5", "RSensor2", int(std::size(kRSensorValues)), kRSensorValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.5", "LightSensor", int(std::size(kLightSensorValues)), kLightSensorValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.6", "TPFWIDByte0", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.6", "TPFWIDByte1", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.6", "TPFWIDByte2", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.6", "TPFWIDByte3", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.6", "TPFWIDByte4", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.6", "TPFWIDByte5", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.6", "TPFWIDByte6", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.6", "TPFWIDByte7", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v2.7", "GPU", int(std::size(kGPUValues)), kGPUValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.8", "PCB_Flags2", int(std::size(kPCBFlags2Values)), kPCBFlags2Values, QVR_HWCFG_FIELD_FLAGS, 0},
    {"v2.8", "EPD_Flags", int(std::size(kEPDFlagsValues)), kEPDFlagsValues, QVR_HWCFG_FIELD_FLAGS, 0},
    {"v2.9", "LAN", int(std::size(kLANValues)), kLANValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.9", "MobileIF", int(std::size(kMobileIFValues)), kMobileIFValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v2.9", "PIR", int(std::size(kPIRValues)), kPIRValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v3.0", "PanelLaminationSrc", int(std::size(kPanelLaminationSrcValues)), kPanelLaminationSrcValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v3.1", "FL_CHNS", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, 0},
    {"v3.2", "TTS", int(std::size(kTTSValues)), kTTSValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v3.3", "Test_Flags", int(std::size(kTestFlagsValues)), kTestFlagsValues, QVR_HWCFG_FIELD_FLAGS, QVR_HWCFG_FIELD_SW},
    {"v3.4", "EPD_CFA_REV", int(std::size(kEPDCFAREVValues)), kEPDCFAREVValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v3.5", "PanelModel", int(std::size(kPanelModelValues)), kPanelModelValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v3.6", "ACEPPWR", int(std::size(kACEPPWRValues)), kACEPPWRValues, QVR_HWCFG_FIELD_ENUM, 0},
    {"v3.7", "BootPartNo", 0, nullptr, QVR_HWCFG_FIELD_NUMBER, QVR_HWCFG_FIELD_SW},
    {"v3.8", "EPD_CFA_Rotate", int(std::size(kEPDCFARotateValues)), kEPDCFARotateValues, QVR_HWCFG_FIELD_ENUM, 0},
};

// A stand-in for the fingerprint reader attached to the computer, with the
// calls of the reader plugin interface: it "captures" a canned 384-byte
// template, and tests program its result codes through FakeSFR_Program.
// Built without SF_RotateTemplate when FAKE_SFR_INCOMPLETE is defined.

#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int initResult = 1;
int captureResult = 1;
int enrollResult = 1;
int enrollQuality = 80;
int uninitializeCalls = 0;
int lastEnrollOption = -1;
} // namespace

// Test control: the answers of SF_Initialize, SF_Capture, SF_Enroll and
// SF_GetEnrollQuality.
FAKE_EXPORT void FakeSFR_Program(int init, int capture, int enroll, int quality)
{
    initResult = init;
    captureResult = capture;
    enrollResult = enroll;
    enrollQuality = quality;
    uninitializeCalls = 0;
    lastEnrollOption = -1;
}
FAKE_EXPORT int FakeSFR_UninitializeCalls() { return uninitializeCalls; }
FAKE_EXPORT int FakeSFR_LastEnrollOption() { return lastEnrollOption; }

// The canned template: byte i is i * 7 + 3.
FAKE_EXPORT void FakeSFR_CannedTemplate(unsigned char *buffer)
{
    for (int i = 0; i < 384; ++i)
        buffer[i] = static_cast<unsigned char>(i * 7 + 3);
}

FAKE_EXPORT int SF_Initialize() { return initResult; }
FAKE_EXPORT void SF_Uninitialize() { ++uninitializeCalls; }
FAKE_EXPORT void SF_Clear() {}
FAKE_EXPORT int SF_Capture() { return captureResult; }
FAKE_EXPORT int SF_Enroll(unsigned char *templateBuffer, int *templateSize, int option)
{
    lastEnrollOption = option;
    if (enrollResult == 1 && templateSize && *templateSize >= 384)
        FakeSFR_CannedTemplate(templateBuffer);
    return enrollResult;
}
FAKE_EXPORT int SF_GetEnrollQuality() { return enrollQuality; }

// The rest of the interface: present, never called by the driver.
FAKE_EXPORT void SF_GetDeviceNumber() {}
FAKE_EXPORT void SF_GetDevice() {}
FAKE_EXPORT void SF_SetDevice() {}
FAKE_EXPORT void SF_GetSerial() {}
FAKE_EXPORT void SF_GetTimeout() {}
FAKE_EXPORT void SF_SetTimeout() {}
FAKE_EXPORT void SF_GetBrightness() {}
FAKE_EXPORT void SF_SetBrightness() {}
FAKE_EXPORT void SF_GetSensitivity() {}
FAKE_EXPORT void SF_SetSensitivity() {}
FAKE_EXPORT void SF_IsSensorOn() {}
FAKE_EXPORT void SF_IsFingerOn() {}
FAKE_EXPORT void SF_AbortCapturing() {}
FAKE_EXPORT void SF_GetImageWidth() {}
FAKE_EXPORT void SF_GetImageHeight() {}
FAKE_EXPORT void SF_GetImageBuffer() {}
FAKE_EXPORT void SF_Draw() {}
FAKE_EXPORT void SF_EnrollWithVerify() {}
FAKE_EXPORT void SF_Verify() {}
FAKE_EXPORT void SF_Identify() {}
FAKE_EXPORT void SF_AbortMatching() {}
#ifndef FAKE_SFR_INCOMPLETE
FAKE_EXPORT void SF_RotateTemplate() {}
#endif

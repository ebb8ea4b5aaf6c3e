// The ink sampler (3300): devices and pointers, listeners, the attached recognizer, settings, and the
// strokes it has captured.
#pragma once

#include "recognizer.h"

namespace gesture {

struct PointerRecord {
  int64_t id;
  int32_t type;
};

struct DeviceRecord {
  int64_t id;
  int32_t type;
  PointerRecord* pointers;
  uint32_t pointerCount, pointerCapacity;
  void* format;  // held
};

struct ListenerEntry {
  void* listener;  // held
  const QeSamplerListenerInvokers* table;
};

struct Sampler {
  QeObjectHeader header;
  void* page;  // held, or null on an ink
  void* ink;   // held
  Transform view, inverseView;
  float penWidth;
  uint8_t autoTimestamp;
  int32_t fittingMode;
  double mmScaleX, mmScaleY;
  DeviceRecord* devices;
  uint32_t deviceCount, deviceCapacity;
  int32_t activeDevice, activePointer;  // indexes of the stroke in progress, -1 when idle
  ListenerEntry* listeners;
  uint32_t listenerCount, listenerCapacity;
  void* handler;  // held
  const RecognizerInternal* handlerTable;
  void* eventLogger;  // held
  void** strokes;     // held, a slot may be null
  uint32_t strokeCount, strokeCapacity;
  uint32_t firstIndex;
  void* pending;  // held
  int64_t* sampleTimes;
  uint32_t sampleTimeCount, sampleTimeCapacity;
  QeLock strokesLock, areasLock, listenersLock, settingsLock;
  uint8_t locksMade;
  uint8_t listeningToInk, registeredOnPage;
};

}  // namespace gesture

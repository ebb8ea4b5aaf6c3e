/* Recognition inputs and the generic interfaces of objects that are attached to, compiled or run.
 *
 * The core owns the input objects: float structured inputs (QE_FloatStructuredInput 108), input characters
 * (QE_InputCharacter 111) and input strings (QE_InputString 114), with their client interfaces 154, 159,
 * 160, 166 and 171, and read access for modules through their method tables. The interfaces 152 (attach
 * target), 153 (compilable), 163 (input consumer) and 164 (runnable) are implemented by module types: the
 * core's client table checks the reference and hands the call to the type's own table, answered by its
 * getInterface. The core calls those tables with no lock held. */
#ifndef QE_INPUT_H
#define QE_INPUT_H

#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Units of a structured input, from the smallest. A unit opens inside a larger one or at the top. */
typedef enum QeInputUnitType {
  QE_INPUT_UNIT_CHAR = 0x02000000,
  QE_INPUT_UNIT_WORD = 0x02000001,
  QE_INPUT_UNIT_SINGLE_LINE_TEXT = 0x02000002,
  QE_INPUT_UNIT_MULTI_LINE_TEXT = 0x02000003,
} QeInputUnitType;

/* Reports progress (done out of total); answering false asks the work to stop. */
typedef bool (*QeNotifyProgressFn)(uint32_t done, uint32_t total, void* parameter);

/* ---- Client interfaces ------------------------------------------------------------------------------ */

/* QE_IAttachTarget (152). getAttachedAt answers a new reference. */
typedef struct QeIAttachTarget {
  int32_t (*attach)(_qeReference* engine, _qeReference* target, _qeReference* object);
  int32_t (*detach)(_qeReference* engine, _qeReference* target, _qeReference* object);
  int32_t (*getAttachedCount)(_qeReference* engine, _qeReference* target);
  _qeReference* (*getAttachedAt)(_qeReference* engine, _qeReference* target, int32_t index);
} QeIAttachTarget;

/* QE_ICompilable (153). The progress function may be null. */
typedef struct QeICompilable {
  int32_t (*isCompiled)(_qeReference* engine, _qeReference* object);
  int32_t (*compile)(_qeReference* engine, _qeReference* object, QeNotifyProgressFn progress, void* parameter);
  int32_t (*decompile)(_qeReference* engine, _qeReference* object, QeNotifyProgressFn progress, void* parameter);
} QeICompilable;

/* QE_IInput (154). flag 1 also forgets the settings (resolution, guides), not only the content. */
typedef struct QeIInput {
  int32_t (*clear)(_qeReference* engine, _qeReference* input, int32_t flag);
} QeIInput;

/* QE_IStructuredInput (159): the first words of 160. */
typedef struct QeIStructuredInput {
  int32_t (*clear)(_qeReference* engine, _qeReference* input, int32_t flag);
  int32_t (*startInputUnit)(_qeReference* engine, _qeReference* input, int32_t unitType);
  /* Closes the innermost open unit, which must be of the type. */
  int32_t (*endInputUnit)(_qeReference* engine, _qeReference* input, int32_t unitType);
  int32_t (*addString)(_qeReference* engine, _qeReference* input, _qeReference* charset, const _qeString* text);
} QeIStructuredInput;

/* QE_IFloatStructuredInput (160). Strokes: point i is at x + i * xStride bytes and y + i * yStride bytes
 * (a stride of 0: packed floats); the input keeps a copy. */
typedef struct QeIFloatStructuredInput {
  int32_t (*clear)(_qeReference* engine, _qeReference* input, int32_t flag);
  int32_t (*startInputUnit)(_qeReference* engine, _qeReference* input, int32_t unitType);
  int32_t (*endInputUnit)(_qeReference* engine, _qeReference* input, int32_t unitType);
  int32_t (*addString)(_qeReference* engine, _qeReference* input, _qeReference* charset, const _qeString* text);
  /* Points per millimetre, above 0. */
  int32_t (*setCoordinateResolution)(_qeReference* engine, _qeReference* input, float resolution); /* 4 */
  int32_t (*setGuideBox)(_qeReference* engine, _qeReference* input, float x, float y, float width, float height);
  /* One, two or four guide line positions: baseline; baseline and x-height line; and the four of
   * ascender, x-height, baseline and descender. */
  int32_t (*setGuideLines1)(_qeReference* engine, _qeReference* input, float baseline);
  int32_t (*setGuideLines2)(_qeReference* engine, _qeReference* input, float baseline, float xHeight);
  int32_t (*setGuideLines3)(_qeReference* engine, _qeReference* input, float ascender, float xHeight, float baseline,
                            float descender);
  /* The same lines repeated count times, each repetition gap below the previous one. */
  int32_t (*setMultipleGuideLines1)(_qeReference* engine, _qeReference* input, int32_t count, float baseline,
                                    float gap);
  int32_t (*setMultipleGuideLines2)(_qeReference* engine, _qeReference* input, int32_t count, float baseline,
                                    float xHeight, float gap);
  int32_t (*setMultipleGuideLines3)(_qeReference* engine, _qeReference* input, int32_t count, float ascender,
                                    float xHeight, float baseline, float descender, float gap);
  int32_t (*addStroke)(_qeReference* engine, _qeReference* input, const float* x, uint32_t xStride, const float* y,
                       uint32_t yStride, int32_t pointCount); /* 12 */
  /* As addStroke, with the id of the pointer that drew the stroke. */
  int32_t (*addStroke2)(_qeReference* engine, _qeReference* input, const float* x, uint32_t xStride, const float* y,
                        uint32_t yStride, int32_t pointCount, int32_t pointerId);
  /* An input character (held by the input) in its box. */
  int32_t (*addCharacter)(_qeReference* engine, _qeReference* input, _qeReference* character, float x, float y,
                          float width, float height); /* 14 */
  int32_t (*addString2)(_qeReference* engine, _qeReference* input, _qeReference* inputString);
  /* As addCharacter, with the baseline and x-height of the character. */
  int32_t (*addCharacter2)(_qeReference* engine, _qeReference* input, _qeReference* character, float x, float y,
                           float width, float height, float baseline, float xHeight); /* 16 */
} QeIFloatStructuredInput;

/* QE_IInputConsumer (163). A consumer without a source answers null with no error. */
typedef struct QeIInputConsumer {
  int32_t (*clear)(_qeReference* engine, _qeReference* consumer, int32_t flag);
  int32_t (*setSource)(_qeReference* engine, _qeReference* consumer, _qeReference* source);
  _qeReference* (*getSource)(_qeReference* engine, _qeReference* consumer);
} QeIInputConsumer;

/* QE_IRunnable (164). */
typedef struct QeIRunnable {
  int32_t (*run)(_qeReference* engine, _qeReference* object, QeNotifyProgressFn progress, void* parameter);
} QeIRunnable;

/* QE_IInputCharacterPriv (166) and QE_IInputString (171): candidate labels with scores in [0, 1].
 * addAlternate appends; addAlternate2 merges a label that is already there, keeping the higher score. */
typedef struct QeIInputCharacterPriv {
  int32_t (*clear)(_qeReference* engine, _qeReference* character);
  int32_t (*addAlternate)(_qeReference* engine, _qeReference* character, _qeReference* charset,
                          const _qeString* label, float score);
  int32_t (*addAlternate2)(_qeReference* engine, _qeReference* character, _qeReference* charset,
                           const _qeString* label, float score);
} QeIInputCharacterPriv;

typedef struct QeIInputString {
  int32_t (*clear)(_qeReference* engine, _qeReference* inputString);
  int32_t (*addAlternate)(_qeReference* engine, _qeReference* inputString, _qeReference* charset,
                          const _qeString* label, float score);
} QeIInputString;

/* ---- Tables of module types, answered by their getInterface ------------------------------------------ */

/* getAttachedAt answers an object not held for the caller. */
typedef struct QeAttachTargetImpl {
  int32_t (*attach)(QeModuleContext* context, void* target, void* object);
  int32_t (*detach)(QeModuleContext* context, void* target, void* object);
  int32_t (*getAttachedCount)(QeModuleContext* context, void* target);
  void* (*getAttachedAt)(QeModuleContext* context, void* target, int32_t index);
} QeAttachTargetImpl;

typedef struct QeCompilableImpl {
  int32_t (*isCompiled)(QeModuleContext* context, void* object);
  int32_t (*compile)(QeModuleContext* context, void* object, QeNotifyProgressFn progress, void* parameter);
  int32_t (*decompile)(QeModuleContext* context, void* object, QeNotifyProgressFn progress, void* parameter);
} QeCompilableImpl;

typedef struct QeRunnableImpl {
  int32_t (*run)(QeModuleContext* context, void* object, QeNotifyProgressFn progress, void* parameter);
} QeRunnableImpl;

/* getSource answers an object not held for the caller, or null (not reported) when there is none. */
typedef struct QeInputConsumerImpl {
  int32_t (*clear)(QeModuleContext* context, void* consumer, int32_t flag);
  int32_t (*setSource)(QeModuleContext* context, void* consumer, void* source);
  void* (*getSource)(QeModuleContext* context, void* consumer);
} QeInputConsumerImpl;

/* ---- Reading inputs: methods after the method table header -------------------------------------------- */

/* Input characters (111) and input strings (114): the alternates in the order they were added. Labels
 * are UTF-8, valid while the object lives and is not changed. */
typedef struct QeInputAlternatesMethods {
  QeMethodTableHeader header;
  int32_t (*getAlternateCount)(QeModuleContext* context, void* object);
  int32_t (*getAlternate)(QeModuleContext* context, void* object, int32_t index, const char** label,
                          int32_t* byteCount, float* score);
} QeInputAlternatesMethods;

typedef enum QeInputItemKind {
  QE_INPUT_ITEM_UNIT_START = 1,
  QE_INPUT_ITEM_UNIT_END = 2,
  QE_INPUT_ITEM_STRING = 3,
  QE_INPUT_ITEM_STROKE = 4,
  QE_INPUT_ITEM_CHARACTER = 5,
  QE_INPUT_ITEM_INPUT_STRING = 6,
} QeInputItemKind;

/* One item of a float structured input; the pointers are valid while the input lives and is not changed. */
typedef struct QeInputItem {
  int32_t kind;
  int32_t unitType;       /* unit start and end */
  const char* text;       /* string: UTF-8 */
  int32_t byteCount;
  int32_t pointCount;     /* stroke: packed coordinates */
  const float* x;
  const float* y;
  int32_t pointerId;      /* stroke: -1 when not given */
  void* object;           /* character or input string, held by the input */
  float box[4];           /* character: x, y, width, height */
  float lines[2];         /* character: baseline, x-height; NaN when not given */
} QeInputItem;

/* The settings of a float structured input; NaN for what is not set. */
typedef struct QeInputGuides {
  float resolution;
  float box[4];
  float lines[4]; /* ascender, x-height, baseline, descender */
  int32_t lineCount;   /* guide line sets, 1 unless multiple */
  float lineGap;
} QeInputGuides;

typedef struct QeFloatStructuredInputMethods {
  QeMethodTableHeader header;
  int32_t (*getItemCount)(QeModuleContext* context, void* input);
  int32_t (*getItem)(QeModuleContext* context, void* input, int32_t index, QeInputItem* item);
  int32_t (*getGuides)(QeModuleContext* context, void* input, QeInputGuides* guides);
} QeFloatStructuredInputMethods;

#ifdef __cplusplus
}
#endif

#endif

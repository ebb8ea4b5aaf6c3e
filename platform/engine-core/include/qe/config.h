/* Configuration of engine objects: the configuration manager (type 256, interface 260) that finds
 * configurations in bundles on its search directories, and its configurers (type 257, interface 261).
 * The bundle format is described in platform/engine-core/config/README.md.
 *
 * Also the analyzer result (interface 2110) of the core's analyzer stand-in, which recognises nothing. */
#ifndef QE_CONFIG_H
#define QE_CONFIG_H

#include "qe/module.h"
#include "qe/qe.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QE_Configurer = 257,
  QE_AnalyzerResult = 2100, /* the stand-in's result type; clients reach it through interface 2110 */
};

typedef enum QeConfigurationType {
  QE_INVALID_CONF = -1,
  QE_UNTYPED_CONF = 0,
  QE_TEXT_CONF = 1,
  QE_SHAPE_CONF = 2,
  QE_MATH_CONF = 3,
  QE_MUSIC_CONF = 4,
  QE_ANALYZER_CONF = 5,
  QE_GESTURE_CONF = 6,
} QeConfigurationType;

/* Called once per name; answering 0 ends the listing (which still succeeds). The second reference is
 * not used. */
typedef int32_t (*QeStringListCallback)(_qeReference* engine, _qeReference* unused, const _qeString* name,
                                        void* user);

/* QE_IConfigurationManager (260), as clients call it. Texts pass with their charset (null: the
 * engine's default); text results follow the output-record protocol: the record offers room, the needed
 * byte count is written back. Bundle, configuration and resource names are plain names: a name with
 * "/", "\\" or ".." is refused. */
typedef struct QeIConfigurationManager {
  int32_t (*clearSearchPath)(_qeReference* engine, _qeReference* manager);
  int32_t (*addSearchDir)(_qeReference* engine, _qeReference* manager, _qeReference* charset,
                          const _qeString* directory);
  /* Runs the configuration's script on a configurer of the target. */
  int32_t (*configure)(_qeReference* engine, _qeReference* manager, _qeReference* charset, const _qeString* bundle,
                       const _qeString* name, _qeReference* target);
  _qeReference* (*createConfigurer)(_qeReference* engine, _qeReference* manager, _qeReference* target);
  int32_t (*listBundles)(_qeReference* engine, _qeReference* manager, QeStringListCallback callback, void* user);
  int32_t (*listConfigurations)(_qeReference* engine, _qeReference* manager, _qeReference* charset,
                                const _qeString* bundle, QeStringListCallback callback, void* user);
  /* A QeConfigurationType; -1 on failure. */
  int32_t (*getConfigurationType)(_qeReference* engine, _qeReference* manager, _qeReference* charset,
                                  const _qeString* bundle, const _qeString* name);
  int32_t (*getConfigurationScript)(_qeReference* engine, _qeReference* manager, _qeReference* charset,
                                    const _qeString* bundle, const _qeString* name, _qeString* script);
  int32_t (*setEnv)(_qeReference* engine, _qeReference* manager, _qeReference* charset, const _qeString* name,
                    const _qeString* value);
  /* An unset variable gives the empty text. */
  int32_t (*getEnv)(_qeReference* engine, _qeReference* manager, _qeReference* charset, const _qeString* name,
                    _qeString* value);
  /* Keeps the object under the name (replacing an earlier one); a null object forgets the name. */
  int32_t (*replaceMutableResource)(_qeReference* engine, _qeReference* manager, _qeReference* charset,
                                    const _qeString* name, _qeReference* resource);
} QeIConfigurationManager;

/* QE_IConfigurer (261), as clients call it. */
typedef struct QeIConfigurer {
  _qeReference* (*getConfigurationManager)(_qeReference* engine, _qeReference* configurer);
  _qeReference* (*getConfigurable)(_qeReference* engine, _qeReference* configurer);
  /* Applies the configuration `name` of the bundle `bundle` to the configurable. */
  int32_t (*apply)(_qeReference* engine, _qeReference* configurer, _qeReference* charset, const _qeString* bundle,
                   const _qeString* name);
  int32_t (*exec)(_qeReference* engine, _qeReference* configurer, _qeReference* charset, const _qeString* script);
  int32_t (*getMessages)(_qeReference* engine, _qeReference* configurer, _qeString* messages);
  int32_t (*clearMessages)(_qeReference* engine, _qeReference* configurer);
} QeIConfigurer;

/* Modifiers of the analyzer's selections (as the ink's selection modifiers). */
enum { QE_SELECT_SET = 0, QE_SELECT_UNION = 1, QE_SELECT_INTERSECTION = 2, QE_SELECT_DIFFERENCE = 3 };

/* QE_IAnalyzerResult (2110), as clients call it. Targets are engine objects (normally ink selections). */
typedef struct QeIAnalyzerResult {
  int32_t (*selectTextStrokes)(_qeReference* engine, _qeReference* result, _qeReference* target, int32_t modifier);
  int32_t (*selectNonTextStrokes)(_qeReference* engine, _qeReference* result, _qeReference* target,
                                  int32_t modifier);
  int32_t (*selectFrozenStrokes)(_qeReference* engine, _qeReference* result, _qeReference* target,
                                 int32_t modifier);
  int32_t (*getLineCount)(_qeReference* engine, _qeReference* result);
  int32_t (*selectLineStrokesAt)(_qeReference* engine, _qeReference* result, int32_t index, _qeReference* target,
                                 int32_t modifier);
  int32_t (*getBlockCount)(_qeReference* engine, _qeReference* result);
  int32_t (*selectBlockStrokesAt)(_qeReference* engine, _qeReference* result, int32_t index, _qeReference* target,
                                  int32_t modifier);
  int32_t (*forceTextNonText)(_qeReference* engine, _qeReference* result, _qeReference* target, int32_t strokeType);
  int32_t (*forceTextBlock)(_qeReference* engine, _qeReference* result, _qeReference* target);
  int32_t (*forceRecompute)(_qeReference* engine, _qeReference* result, _qeReference* target);
  int32_t (*forceTextLine)(_qeReference* engine, _qeReference* result, _qeReference* target);
} QeIAnalyzerResult;

#ifdef __cplusplus
}
#endif

#endif

// Enumerations of the document bindings: the engine's numbers, unchanged, and their printed names.
#pragma once

#include <cstdint>

namespace velinor::document {

// The commands that report through a completion callback.
enum class DocumentAsyncCommand : int32_t {
  SAVE = 0,
  SAVE_AS = 1,
  SAVE_TO_TEMP = 2,
  DISCARD_CHANGES = 3,
  GET_METADATA = 4,
  SET_METADATA = 5,
  GET_INK = 6,
  GET_LAYOUT = 7,
  GET_CONTENT = 8,
  PASTE = 9,
  ADD_OBJECT = 10,
  EXTRACT_OBJECT_TO = 11,
  IMPORT_PAGE = 12
};
enum class GuideType : int32_t { HORIZONTAL_LINE_SET = 0, VERTICAL_LINE_SET = 1 };
enum class GuidePurpose : int32_t {
  NONE = 0,
  TEXT_BASELINE = 1,
  TEXT_MIDLINE = 2,
  TEXT_ASCENDER = 3,
  TEXT_DESCENDER = 4,
  MUSIC_STAFF = 5
};
enum class ContentFieldType : int32_t { TEXT = 0, SHAPE = 1, MATH = 2, ANALYZER = 3, MUSIC = 4, DRAWING = 5 };
enum class ContentProcessorAction : int32_t { RECOGNIZE = 0, RECOGNIZE_THEN_BEAUTIFY = 1 };
enum class PageChangeSetResult : int32_t { APPLIED = 0, PROCESS_REQUIRED = 1, NEW_PATCH_PENDING = 2 };
// No value 0.
enum class LayoutItemType : int32_t { STROKES = 1, OBJECT = 2, GUIDE = 3 };
enum class LayoutGroupStatus : int32_t { ADDED = 0, ATTRIBUTES_CHANGED = 1, REMOVED = 2 };
enum class TextBoundary : int32_t {
  CHAR = 0,
  GLYPHS = 1,
  WORD = 2,
  WORD_SCOPE = 3,
  LINE = 4,
  LINE_SCOPE = 5,
  FIELD = 6
};
// Single bits of a character's attribute set; a combination has no name.
enum class CharAttribute : int32_t {
  SPACE = 0x400,
  LINE_FEED = 0x800,
  SOFT_HYPHEN = 0x1000,
  ZERO_WIDTH_NON_JOINER = 0x2000,
  PUNCTUATION = 0x4000,
  CHINESE_JAPANESE = 0x10000,
  KOREAN = 0x20000,
  NON_OBSERVABLE = 0x80000,
  GLYPH = 0x200000
};
enum class SelectionExtentMode : int32_t { PRECISE_STYLING = 0, APPROXIMATE_STYLING = 1, NO_STYLING = 2 };
enum class GuidePositioningType : int32_t {
  ABSOLUTE_POSITION = 0,
  RELATIVE_TO_TOP = 1,
  RELATIVE_TO_BOTTOM = 2,
  RELATIVE_TO_LEFT = 3,
  RELATIVE_TO_RIGHT = 4
};
enum class TextCursorEraseMode : int32_t { NONE = 0, AFTER = 1, BEFORE = 2 };
enum class ReflowItemMode : int32_t { AUTO_MODE = 0, WORD_MODE = 1, CHAR_MODE = 2 };
enum class SplitFieldMode : int32_t {
  TRIM_NONOBSERVABLES_AT_CURSOR = 0,
  REMOVE_LINEFEED_AT_CURSOR = 1,
  USE_RAW_INTERVAL = 2
};
enum class TextSelectionModifier : int32_t {
  INCLUDE_WHITESPACES_ON_LINE = 0,
  INCLUDE_ANY_WHITESPACES = 1,
  EXCLUDE_WHITESPACES = 2
};
enum class SpaceIndication : int32_t { NONE = 0, FORCE_SPACE = 1, FORCE_NO_SPACE = 2 };
enum class TextImporterScriptType : int32_t {
  UNSUPPORTED = -1,
  STANDARD = 0,
  CHINESE = 1,
  JAPANESE = 2,
  KOREAN = 3,
  THAI = 4
};
enum class DecorationType : int32_t {
  TEXT_DECORATION_UNDERLINED = 0,
  TEXT_DECORATION_DOUBLE_UNDERLINED = 1,
  TEXT_DECORATION_CIRCLED = 2,
  TEXT_DECORATION_CIRCLED_BACKGROUND = 3,
  TEXT_DECORATION_CIRCLED_OUTLINE = 4,
  TEXT_DECORATION_FRAMED = 5,
  TEXT_DECORATION_FRAMED_BACKGROUND = 6,
  TEXT_DECORATION_FRAMED_OUTLINE = 7,
  TEXT_DECORATION_STRIKETHROUGH = 8,
  FILL_AREA_DECORATION = 9,
  DECORATION_COUNT = 10
};
// The style-sheet commands go on from the public ones.
enum class DocumentAsyncCommandPriv : int32_t { SET_STYLE = 13, GET_STYLE = 14 };
// A page has one style sheet per priority.
enum class PageStyleSheetPriority : int32_t { LOW = 0, HIGH = 1 };
enum class DocumentStoragePolicy : int32_t { FAVOR_READABILITY = 0, FAVOR_SPEED = 1, COUNT = 2 };
enum class DocumentStorageEncodingPolicy : int32_t { USE_LEGACY = 0, USE_OPTIMIZED = 1, COUNT = 2 };
// The names are the engine's, spelling included.
enum class DocumentSanitizerResult : int32_t {
  ERROR = -1,
  VALID = 0,
  FILE_ARCHIVE_CORRUPTED = 1,
  FILE_INDEX_LOAD_FAILED = 2,
  FILE_INDEX_INVALID = 3,
  PAGE_INK_LOAD_FAILED = 4,
  PAGE_TREE_LOAD_FAILED = 5,
  PAGE_TREE_INVALID = 6,
  PAGE_LAYOUT_INVALID = 7,
  CONTENT_HAS_RESET_FIELDS = 8,
  CONTENTFIELD_UNKNWON_FIELD = 9,
  CONTENTFIELD_INVALID_RESULT = 10
};
// The engine's own spelling.
enum class TextSructureIndentMode : int32_t { DYNAMIC = 0, STATIC = 1, STATIC_ML = 2 };
enum class TextStructureLinebreakMode : int32_t {
  LEGACY = 0,
  REFLOW_ONE = 1,
  REFLOW_ONE_AND_GAP = 2,
  REFLOW_ONE_AND_MIN_GAP = 3,
  REFLOW_ONE_AND_MIN_GAP2 = 4,
  REFLOW_ONE_AND_MIN_GAP22 = 5,
  NOBREAK = 6,
  ALLBREAK = 7
};
enum class SemanticElementType : int32_t { STRUCTURE = 0, TEXT_ITEM = 1, LIST_ITEM = 2, DIVIDER = 3 };
enum class ListBulletKind : int32_t { NONE = 0, BULLET = 1, NUMBER = 2, LETTER = 3, CHECK = 4 };
enum class ListBulletKind2 : int32_t {
  NONE = 0,
  BULLET = 1,
  NUMBER_ARABIC = 2,
  NUMBER_CIRCLED = 3,
  NUMBER_CHINESE = 4,
  LATIN_LETTER_LOWER = 5,
  LATIN_LETTER_UPPER = 6,
  JAPANESE_HIRAGANA = 7,
  JAPANESE_KATAKANA = 8,
  KOREAN_HANGUL_CONSONANT = 9,
  KOREAN_HANGUL_SYLLABLE = 10,
  KOREAN_HANGUL_NUMBERING = 11,
  KOREAN_CHINESE_NUMBERING = 12,
  RUSSIAN_LETTER_LOWER = 13,
  RUSSIAN_LETTER_UPPER = 14,
  GREEK_NUMBER_LOWER = 15,
  GREEK_NUMBER_UPPER = 16,
  CHECKMARK = 17,
  BALLOTBOX = 18
};
enum class ListBulletSeparator : int32_t {
  NONE = 0,
  DOT = 1,
  DASH = 2,
  RIGHT_PARENTHESIS = 3,
  FULLWIDTH_RIGHT_PARENTHESIS = 4,
  IDEOGRAPHIC_COMMA = 5,
  PAREN_SURROUND = 6,
  ASIAN_PAREN_SURROUND = 7
};
enum class TextStructureBoundary : int32_t {
  BLOCK = 0,
  BULLET = 1,
  INDENT = 2,
  DEDENT = 3,
  RELATIVE_INDENT = 4,
  RELATIVE_DEDENT = 5,
  FIELD = 6,
  SCOPE = 7,
  PARENT_SCOPE = 8
};
// Bits: the editor takes any OR of them; a combination has no name.
enum class TextStructureVisitFlag : int32_t {
  NONE = 0,
  BULLET_CONSISTENCY = 1,
  NO_TEXT_IN_LIST = 2,
  DEDENT_TEXT_STOPS_LISTS = 4,
  NO_LIST = 8
};

// "<Enumeration>::<VALUE>" for a value of the enumeration; any other value (a
// combination of bits included) gives the one fallback text. The texts live as
// long as the program.
const char* to_string(DocumentAsyncCommand value) noexcept;
const char* to_string(GuideType value) noexcept;
const char* to_string(GuidePurpose value) noexcept;
const char* to_string(ContentFieldType value) noexcept;
const char* to_string(ContentProcessorAction value) noexcept;
const char* to_string(PageChangeSetResult value) noexcept;
const char* to_string(LayoutItemType value) noexcept;
const char* to_string(LayoutGroupStatus value) noexcept;
const char* to_string(TextBoundary value) noexcept;
const char* to_string(CharAttribute value) noexcept;
const char* to_string(SelectionExtentMode value) noexcept;
const char* to_string(GuidePositioningType value) noexcept;
const char* to_string(TextCursorEraseMode value) noexcept;
const char* to_string(ReflowItemMode value) noexcept;
const char* to_string(SplitFieldMode value) noexcept;
const char* to_string(TextSelectionModifier value) noexcept;
const char* to_string(SpaceIndication value) noexcept;
const char* to_string(TextImporterScriptType value) noexcept;
const char* to_string(DecorationType value) noexcept;
const char* to_string(DocumentAsyncCommandPriv value) noexcept;
const char* to_string(PageStyleSheetPriority value) noexcept;
const char* to_string(DocumentStoragePolicy value) noexcept;
const char* to_string(DocumentStorageEncodingPolicy value) noexcept;
const char* to_string(DocumentSanitizerResult value) noexcept;
const char* to_string(TextSructureIndentMode value) noexcept;
const char* to_string(TextStructureLinebreakMode value) noexcept;
const char* to_string(SemanticElementType value) noexcept;
const char* to_string(ListBulletKind value) noexcept;
const char* to_string(ListBulletKind2 value) noexcept;
const char* to_string(ListBulletSeparator value) noexcept;
const char* to_string(TextStructureBoundary value) noexcept;
const char* to_string(TextStructureVisitFlag value) noexcept;

}  // namespace velinor::document

#include "velinor/document/enumerations.h"

#include <cstddef>

#include "../detail.h"

namespace velinor::document {

namespace {
struct Named {
  int32_t value;
  const char* text;
};

// An exact match of the whole value, or the fallback.
template <std::size_t N>
const char* lookup(const Named (&names)[N], int32_t value) noexcept {
  for (const Named& named : names)
    if (named.value == value) return named.text;
  return engine::detail::kUnnamedValue;
}
}  // namespace

const char* to_string(DocumentAsyncCommand value) noexcept {
  static constexpr Named names[] = {
      {0, "DocumentAsyncCommand::SAVE"},         {1, "DocumentAsyncCommand::SAVE_AS"},
      {2, "DocumentAsyncCommand::SAVE_TO_TEMP"}, {3, "DocumentAsyncCommand::DISCARD_CHANGES"},
      {4, "DocumentAsyncCommand::GET_METADATA"}, {5, "DocumentAsyncCommand::SET_METADATA"},
      {6, "DocumentAsyncCommand::GET_INK"},      {7, "DocumentAsyncCommand::GET_LAYOUT"},
      {8, "DocumentAsyncCommand::GET_CONTENT"},  {9, "DocumentAsyncCommand::PASTE"},
      {10, "DocumentAsyncCommand::ADD_OBJECT"},  {11, "DocumentAsyncCommand::EXTRACT_OBJECT_TO"},
      {12, "DocumentAsyncCommand::IMPORT_PAGE"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(GuideType value) noexcept {
  static constexpr Named names[] = {
      {0, "GuideType::HORIZONTAL_LINE_SET"},
      {1, "GuideType::VERTICAL_LINE_SET"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(GuidePurpose value) noexcept {
  static constexpr Named names[] = {
      {0, "GuidePurpose::NONE"},          {1, "GuidePurpose::TEXT_BASELINE"},  {2, "GuidePurpose::TEXT_MIDLINE"},
      {3, "GuidePurpose::TEXT_ASCENDER"}, {4, "GuidePurpose::TEXT_DESCENDER"}, {5, "GuidePurpose::MUSIC_STAFF"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(ContentFieldType value) noexcept {
  static constexpr Named names[] = {
      {0, "ContentFieldType::TEXT"},     {1, "ContentFieldType::SHAPE"}, {2, "ContentFieldType::MATH"},
      {3, "ContentFieldType::ANALYZER"}, {4, "ContentFieldType::MUSIC"}, {5, "ContentFieldType::DRAWING"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(ContentProcessorAction value) noexcept {
  static constexpr Named names[] = {
      {0, "ContentProcessorAction::RECOGNIZE"},
      {1, "ContentProcessorAction::RECOGNIZE_THEN_BEAUTIFY"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(PageChangeSetResult value) noexcept {
  static constexpr Named names[] = {
      {0, "PageChangeSetResult::APPLIED"},
      {1, "PageChangeSetResult::PROCESS_REQUIRED"},
      {2, "PageChangeSetResult::NEW_PATCH_PENDING"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(LayoutItemType value) noexcept {
  static constexpr Named names[] = {
      {1, "LayoutItemType::STROKES"},
      {2, "LayoutItemType::OBJECT"},
      {3, "LayoutItemType::GUIDE"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(LayoutGroupStatus value) noexcept {
  static constexpr Named names[] = {
      {0, "LayoutGroupStatus::ADDED"},
      {1, "LayoutGroupStatus::ATTRIBUTES_CHANGED"},
      {2, "LayoutGroupStatus::REMOVED"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextBoundary value) noexcept {
  static constexpr Named names[] = {
      {0, "TextBoundary::CHAR"},       {1, "TextBoundary::GLYPHS"}, {2, "TextBoundary::WORD"},
      {3, "TextBoundary::WORD_SCOPE"}, {4, "TextBoundary::LINE"},   {5, "TextBoundary::LINE_SCOPE"},
      {6, "TextBoundary::FIELD"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(CharAttribute value) noexcept {
  static constexpr Named names[] = {
      {0x400, "CharAttribute::SPACE"},        {0x800, "CharAttribute::LINE_FEED"},
      {0x1000, "CharAttribute::SOFT_HYPHEN"}, {0x2000, "CharAttribute::ZERO_WIDTH_NON_JOINER"},
      {0x4000, "CharAttribute::PUNCTUATION"}, {0x10000, "CharAttribute::CHINESE_JAPANESE"},
      {0x20000, "CharAttribute::KOREAN"},     {0x80000, "CharAttribute::NON_OBSERVABLE"},
      {0x200000, "CharAttribute::GLYPH"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(SelectionExtentMode value) noexcept {
  static constexpr Named names[] = {
      {0, "SelectionExtentMode::PRECISE_STYLING"},
      {1, "SelectionExtentMode::APPROXIMATE_STYLING"},
      {2, "SelectionExtentMode::NO_STYLING"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(GuidePositioningType value) noexcept {
  static constexpr Named names[] = {
      {0, "GuidePositioningType::ABSOLUTE_POSITION"},  {1, "GuidePositioningType::RELATIVE_TO_TOP"},
      {2, "GuidePositioningType::RELATIVE_TO_BOTTOM"}, {3, "GuidePositioningType::RELATIVE_TO_LEFT"},
      {4, "GuidePositioningType::RELATIVE_TO_RIGHT"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextCursorEraseMode value) noexcept {
  static constexpr Named names[] = {
      {0, "TextCursorEraseMode::NONE"},
      {1, "TextCursorEraseMode::AFTER"},
      {2, "TextCursorEraseMode::BEFORE"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(ReflowItemMode value) noexcept {
  static constexpr Named names[] = {
      {0, "ReflowItemMode::AUTO_MODE"},
      {1, "ReflowItemMode::WORD_MODE"},
      {2, "ReflowItemMode::CHAR_MODE"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(SplitFieldMode value) noexcept {
  static constexpr Named names[] = {
      {0, "SplitFieldMode::TRIM_NONOBSERVABLES_AT_CURSOR"},
      {1, "SplitFieldMode::REMOVE_LINEFEED_AT_CURSOR"},
      {2, "SplitFieldMode::USE_RAW_INTERVAL"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextSelectionModifier value) noexcept {
  static constexpr Named names[] = {
      {0, "TextSelectionModifier::INCLUDE_WHITESPACES_ON_LINE"},
      {1, "TextSelectionModifier::INCLUDE_ANY_WHITESPACES"},
      {2, "TextSelectionModifier::EXCLUDE_WHITESPACES"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(SpaceIndication value) noexcept {
  static constexpr Named names[] = {
      {0, "SpaceIndication::NONE"},
      {1, "SpaceIndication::FORCE_SPACE"},
      {2, "SpaceIndication::FORCE_NO_SPACE"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextImporterScriptType value) noexcept {
  static constexpr Named names[] = {
      {-1, "TextImporterScriptType::UNSUPPORTED"}, {0, "TextImporterScriptType::STANDARD"},
      {1, "TextImporterScriptType::CHINESE"},      {2, "TextImporterScriptType::JAPANESE"},
      {3, "TextImporterScriptType::KOREAN"},       {4, "TextImporterScriptType::THAI"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(DecorationType value) noexcept {
  static constexpr Named names[] = {
      {0, "DecorationType::TEXT_DECORATION_UNDERLINED"},
      {1, "DecorationType::TEXT_DECORATION_DOUBLE_UNDERLINED"},
      {2, "DecorationType::TEXT_DECORATION_CIRCLED"},
      {3, "DecorationType::TEXT_DECORATION_CIRCLED_BACKGROUND"},
      {4, "DecorationType::TEXT_DECORATION_CIRCLED_OUTLINE"},
      {5, "DecorationType::TEXT_DECORATION_FRAMED"},
      {6, "DecorationType::TEXT_DECORATION_FRAMED_BACKGROUND"},
      {7, "DecorationType::TEXT_DECORATION_FRAMED_OUTLINE"},
      {8, "DecorationType::TEXT_DECORATION_STRIKETHROUGH"},
      {9, "DecorationType::FILL_AREA_DECORATION"},
      {10, "DecorationType::DECORATION_COUNT"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(DocumentAsyncCommandPriv value) noexcept {
  static constexpr Named names[] = {
      {13, "DocumentAsyncCommandPriv::SET_STYLE"},
      {14, "DocumentAsyncCommandPriv::GET_STYLE"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(PageStyleSheetPriority value) noexcept {
  static constexpr Named names[] = {
      {0, "PageStyleSheetPriority::LOW"},
      {1, "PageStyleSheetPriority::HIGH"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(DocumentStoragePolicy value) noexcept {
  static constexpr Named names[] = {
      {0, "DocumentStoragePolicy::FAVOR_READABILITY"},
      {1, "DocumentStoragePolicy::FAVOR_SPEED"},
      {2, "DocumentStoragePolicy::COUNT"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(DocumentStorageEncodingPolicy value) noexcept {
  static constexpr Named names[] = {
      {0, "DocumentStorageEncodingPolicy::USE_LEGACY"},
      {1, "DocumentStorageEncodingPolicy::USE_OPTIMIZED"},
      {2, "DocumentStorageEncodingPolicy::COUNT"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(DocumentSanitizerResult value) noexcept {
  static constexpr Named names[] = {
      {-1, "DocumentSanitizerResult::ERROR"},
      {0, "DocumentSanitizerResult::VALID"},
      {1, "DocumentSanitizerResult::FILE_ARCHIVE_CORRUPTED"},
      {2, "DocumentSanitizerResult::FILE_INDEX_LOAD_FAILED"},
      {3, "DocumentSanitizerResult::FILE_INDEX_INVALID"},
      {4, "DocumentSanitizerResult::PAGE_INK_LOAD_FAILED"},
      {5, "DocumentSanitizerResult::PAGE_TREE_LOAD_FAILED"},
      {6, "DocumentSanitizerResult::PAGE_TREE_INVALID"},
      {7, "DocumentSanitizerResult::PAGE_LAYOUT_INVALID"},
      {8, "DocumentSanitizerResult::CONTENT_HAS_RESET_FIELDS"},
      {9, "DocumentSanitizerResult::CONTENTFIELD_UNKNWON_FIELD"},
      {10, "DocumentSanitizerResult::CONTENTFIELD_INVALID_RESULT"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextSructureIndentMode value) noexcept {
  static constexpr Named names[] = {
      {0, "TextSructureIndentMode::DYNAMIC"},
      {1, "TextSructureIndentMode::STATIC"},
      {2, "TextSructureIndentMode::STATIC_ML"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextStructureLinebreakMode value) noexcept {
  static constexpr Named names[] = {
      {0, "TextStructureLinebreakMode::LEGACY"},
      {1, "TextStructureLinebreakMode::REFLOW_ONE"},
      {2, "TextStructureLinebreakMode::REFLOW_ONE_AND_GAP"},
      {3, "TextStructureLinebreakMode::REFLOW_ONE_AND_MIN_GAP"},
      {4, "TextStructureLinebreakMode::REFLOW_ONE_AND_MIN_GAP2"},
      {5, "TextStructureLinebreakMode::REFLOW_ONE_AND_MIN_GAP22"},
      {6, "TextStructureLinebreakMode::NOBREAK"},
      {7, "TextStructureLinebreakMode::ALLBREAK"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(SemanticElementType value) noexcept {
  static constexpr Named names[] = {
      {0, "SemanticElementType::STRUCTURE"},
      {1, "SemanticElementType::TEXT_ITEM"},
      {2, "SemanticElementType::LIST_ITEM"},
      {3, "SemanticElementType::DIVIDER"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(ListBulletKind value) noexcept {
  static constexpr Named names[] = {
      {0, "ListBulletKind::NONE"},   {1, "ListBulletKind::BULLET"}, {2, "ListBulletKind::NUMBER"},
      {3, "ListBulletKind::LETTER"}, {4, "ListBulletKind::CHECK"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(ListBulletKind2 value) noexcept {
  static constexpr Named names[] = {
      {0, "ListBulletKind2::NONE"},
      {1, "ListBulletKind2::BULLET"},
      {2, "ListBulletKind2::NUMBER_ARABIC"},
      {3, "ListBulletKind2::NUMBER_CIRCLED"},
      {4, "ListBulletKind2::NUMBER_CHINESE"},
      {5, "ListBulletKind2::LATIN_LETTER_LOWER"},
      {6, "ListBulletKind2::LATIN_LETTER_UPPER"},
      {7, "ListBulletKind2::JAPANESE_HIRAGANA"},
      {8, "ListBulletKind2::JAPANESE_KATAKANA"},
      {9, "ListBulletKind2::KOREAN_HANGUL_CONSONANT"},
      {10, "ListBulletKind2::KOREAN_HANGUL_SYLLABLE"},
      {11, "ListBulletKind2::KOREAN_HANGUL_NUMBERING"},
      {12, "ListBulletKind2::KOREAN_CHINESE_NUMBERING"},
      {13, "ListBulletKind2::RUSSIAN_LETTER_LOWER"},
      {14, "ListBulletKind2::RUSSIAN_LETTER_UPPER"},
      {15, "ListBulletKind2::GREEK_NUMBER_LOWER"},
      {16, "ListBulletKind2::GREEK_NUMBER_UPPER"},
      {17, "ListBulletKind2::CHECKMARK"},
      {18, "ListBulletKind2::BALLOTBOX"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(ListBulletSeparator value) noexcept {
  static constexpr Named names[] = {
      {0, "ListBulletSeparator::NONE"},
      {1, "ListBulletSeparator::DOT"},
      {2, "ListBulletSeparator::DASH"},
      {3, "ListBulletSeparator::RIGHT_PARENTHESIS"},
      {4, "ListBulletSeparator::FULLWIDTH_RIGHT_PARENTHESIS"},
      {5, "ListBulletSeparator::IDEOGRAPHIC_COMMA"},
      {6, "ListBulletSeparator::PAREN_SURROUND"},
      {7, "ListBulletSeparator::ASIAN_PAREN_SURROUND"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextStructureBoundary value) noexcept {
  static constexpr Named names[] = {
      {0, "TextStructureBoundary::BLOCK"},           {1, "TextStructureBoundary::BULLET"},
      {2, "TextStructureBoundary::INDENT"},          {3, "TextStructureBoundary::DEDENT"},
      {4, "TextStructureBoundary::RELATIVE_INDENT"}, {5, "TextStructureBoundary::RELATIVE_DEDENT"},
      {6, "TextStructureBoundary::FIELD"},           {7, "TextStructureBoundary::SCOPE"},
      {8, "TextStructureBoundary::PARENT_SCOPE"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

const char* to_string(TextStructureVisitFlag value) noexcept {
  static constexpr Named names[] = {
      {0, "TextStructureVisitFlag::NONE"},
      {1, "TextStructureVisitFlag::BULLET_CONSISTENCY"},
      {2, "TextStructureVisitFlag::NO_TEXT_IN_LIST"},
      {4, "TextStructureVisitFlag::DEDENT_TEXT_STOPS_LISTS"},
      {8, "TextStructureVisitFlag::NO_LIST"},
  };
  return lookup(names, static_cast<int32_t>(value));
}

}  // namespace velinor::document

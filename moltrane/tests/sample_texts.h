#pragma once
// Sample texts of a few hundred bytes each, long enough for a confident detection.
inline constexpr char kEnglish[] = "The quick brown fox jumps over the lazy dog while the children watch from the garden. Reading a good book on a quiet evening is one of the simplest pleasures of life, and many people agree that nothing else compares to it.";
inline constexpr char kRussian[] = "Москва является столицей России и крупнейшим городом страны. В городе много музеев, театров и парков, где жители любят гулять по выходным дням вместе со своими семьями и друзьями.";
inline constexpr char kJapanese[] = "私は毎朝早く起きて、公園を散歩します。それから家に帰って、朝ごはんを食べながら新聞を読みます。週末には友達と一緒に映画を見に行ったり、買い物をしたりするのが好きです。";
inline constexpr char kChinese[] = "我们每天早上都去公园散步，然后回家吃早饭。周末的时候，我喜欢和朋友一起去看电影或者逛街。这个城市有很多历史悠久的建筑和美丽的风景，吸引了许多游客前来参观。";
inline constexpr char kKorean[] = "저는 매일 아침 일찍 일어나서 공원을 산책합니다. 그리고 집에 돌아와서 아침을 먹으면서 신문을 읽습니다. 주말에는 친구들과 함께 영화를 보러 가거나 쇼핑을 하는 것을 좋아합니다.";
inline constexpr char kKhmer[] = "ព្រះរាជាណាចក្រកម្ពុជា គឺជាប្រទេសមួយដែលមានទីតាំងស្ថិតនៅក្នុងតំបន់អាស៊ីអាគ្នេយ៍។ រាជធានីរបស់ប្រទេសនេះគឺទីក្រុងភ្នំពេញ ដែលជាទីក្រុងធំជាងគេ។";

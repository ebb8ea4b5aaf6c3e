// Nib polygons and direction tables of the nib brushes, built when the library
// is loaded.
#include <cmath>
#include <map>
#include <vector>

#include "atk/core/calligraphy.h"

namespace atk::core {

namespace {

std::vector<BrushPoint>
nib(std::initializer_list<std::pair<float, float>> vertices) {
  std::vector<BrushPoint> result;
  result.reserve(vertices.size());
  for (const auto &[x, y] : vertices)
    result.push_back({x, y, std::hypot(x, y), std::atan2(y, x)});
  return result;
}

// Each row: upper bound of the range, return-side vertex, outgoing-side vertex;
// ranges start above the previous bound.
struct DirectionRow {
  float maxAngle;
  uint32_t returnSide, outgoingSide;
};

std::vector<BrushIndexesForAngles>
directions(std::initializer_list<DirectionRow> rows) {
  std::vector<BrushIndexesForAngles> result;
  result.reserve(rows.size());
  float minAngle = -3.141593f;
  for (const DirectionRow &row : rows) {
    result.push_back(
        {minAngle, row.maxAngle, row.returnSide, row.outgoingSide});
    minAngle = row.maxAngle;
  }
  return result;
}

const std::vector<BrushPoint> kNibA = nib(
    {{-27.2f, -28.8f}, {-19.2f, -26.4f}, {-8.8f, -22.4f}, {4.0f, -17.6f},
     {10.4f, -15.2f},  {16.8f, -12.0f},  {23.2f, -9.6f},  {28.8f, -7.2f},
     {35.2f, -3.2f},   {39.2f, 0.8f},    {43.2f, 4.8f},   {45.6f, 9.6f},
     {46.4f, 16.0f},   {47.2f, 23.2f},   {45.6f, 32.0f},  {42.4f, 38.4f},
     {30.4f, 42.4f},   {16.0f, 40.8f},   {4.0f, 35.2f},   {-8.0f, 26.4f},
     {-16.8f, 16.8f},  {-23.2f, 6.4f},   {-27.2f, -4.8f}, {-28.0f, -16.8f}});
const std::vector<BrushPoint> kNibB =
    nib({{23.78f, 7.665f},   {20.23f, 14.64f},   {14.7f, 20.18f},
         {7.741f, 23.75f},   {0.02f, 25.0f},     {-7.703f, 23.78f},
         {-14.67f, 20.23f},  {-20.21f, 14.7f},   {-23.77f, 7.741f},
         {-25.0f, 0.02f},    {-23.79f, -7.703f}, {-20.25f, -14.67f},
         {-14.74f, -20.21f}, {-7.78f, -23.77f},  {-0.06f, -25.0f},
         {7.665f, -23.79f},  {14.64f, -20.25f},  {20.18f, -14.74f},
         {23.75f, -7.78f},   {25.0f, -0.06f}});
const std::vector<BrushPoint> kNibC = nib({{-19.75f, 21.54f},
                                           {-22.72f, 15.39f},
                                           {-22.0f, 8.51f},
                                           {-19.28f, 2.2f},
                                           {-15.5f, -3.675f},
                                           {-10.97f, -8.99f},
                                           {-5.69f, -13.58f},
                                           {0.375f, -17.175f},
                                           {6.94f, -19.71f},
                                           {13.94f, -20.89f},
                                           {20.01f, -18.46f},
                                           {21.84f, -11.92f},
                                           {20.09f, -5.05f},
                                           {16.81f, 1.17f},
                                           {12.69f, 6.825f},
                                           {5.72f, 14.075f},
                                           {0.09f, 18.14f},
                                           {-6.125f, 21.17f},
                                           {-12.84f, 22.67f}});
const std::vector<BrushPoint> kNibD = nib({{-30.0f, 40.0f},
                                           {-40.0f, 50.0f},
                                           {-45.0f, 45.0f},
                                           {-50.0f, 40.0f},
                                           {-40.0f, 30.0f},
                                           {-20.0f, 10.0f},
                                           {-10.0f, 0.0f},
                                           {10.0f, -20.0f},
                                           {30.0f, -40.0f},
                                           {40.0f, -50.0f},
                                           {45.0f, -45.0f},
                                           {50.0f, -40.0f},
                                           {40.0f, -30.0f},
                                           {20.0f, -10.0f},
                                           {10.0f, 0.0f},
                                           {-10.0f, 20.0f}});
const std::vector<BrushPoint> kNibE = nib(
    {{-2.61f, -2.19f},  {0.93f, -11.35f},  {4.38f, -19.41f},  {7.4f, -25.56f},
     {9.7f, -29.22f},   {11.05f, -30.01f}, {11.31f, -27.87f}, {10.47f, -22.99f},
     {8.6f, -15.87f},   {5.89f, -7.19f},   {2.61f, 2.19f},    {-0.93f, 11.35f},
     {-4.38f, 19.41f},  {-7.4f, 25.56f},   {-9.7f, 29.22f},   {-11.05f, 30.01f},
     {-11.31f, 27.87f}, {-10.47f, 22.99f}, {-8.6f, 15.87f},   {-5.89f, 7.19f}});
const std::vector<BrushPoint> kNibF =
    nib({{-64.0f, -64.0f}, {64.0f, -64.0f}, {64.0f, 64.0f}, {-64.0f, 64.0f}});

const std::vector<BrushIndexesForAngles> kDirectionsA = directions(
    {{-3.089233f, 13, 23}, {-2.96706f, 13, 0},   {-2.687807f, 14, 0},
     {-1.902409f, 15, 0},  {-1.466077f, 16, 0},  {-1.291544f, 17, 0},
     {-1.22173f, 17, 1},   {-1.169371f, 17, 4},  {-1.134464f, 17, 7},
     {-1.012291f, 18, 7},  {-0.942478f, 18, 8},  {-0.802851f, 19, 8},
     {-0.785398f, 19, 9},  {-0.750492f, 19, 10}, {-0.558505f, 20, 10},
     {-0.471239f, 21, 10}, {-0.349066f, 21, 11}, {-0.139626f, 22, 11},
     {-0.122173f, 22, 12}, {-0.069813f, 22, 13}, {0.05236f, 23, 13},
     {0.174533f, 0, 13},   {0.453786f, 0, 14},   {1.239184f, 0, 15},
     {1.675516f, 0, 16},   {1.850049f, 0, 17},   {1.919862f, 1, 17},
     {1.972222f, 4, 17},   {2.007129f, 7, 17},   {2.129302f, 7, 18},
     {2.199115f, 8, 18},   {2.338741f, 8, 19},   {2.391101f, 10, 19},
     {2.583087f, 10, 20},  {2.670354f, 10, 21},  {2.792527f, 11, 21},
     {3.001966f, 11, 22},  {3.01942f, 12, 22},   {3.071779f, 13, 22},
     {3.141593f, 13, 23}});
const std::vector<BrushIndexesForAngles> kDirectionsB =
    directions({{-3.001966f, 19, 9}, {-2.687807f, 0, 10}, {-2.373648f, 1, 11},
                {-2.059489f, 2, 12}, {-1.745329f, 3, 13}, {-1.43117f, 4, 14},
                {-1.117011f, 5, 15}, {-1.099557f, 5, 16}, {-0.802851f, 6, 16},
                {-0.488692f, 7, 17}, {-0.174533f, 8, 18}, {0.139626f, 9, 19},
                {0.453786f, 10, 0},  {0.767945f, 11, 1},  {1.082104f, 12, 2},
                {1.396263f, 13, 3},  {1.710423f, 14, 4},  {2.024582f, 15, 5},
                {2.042035f, 16, 5},  {2.338741f, 16, 6},  {2.6529f, 17, 7},
                {2.96706f, 18, 8},   {3.141593f, 19, 9}});
const std::vector<BrushIndexesForAngles> kDirectionsC =
    directions({{-3.054326f, 11, 1}, {-2.897247f, 11, 2}, {-2.740167f, 12, 2},
                {-2.670354f, 12, 3}, {-2.583087f, 13, 3}, {-2.513274f, 13, 4},
                {-2.443461f, 14, 4}, {-2.391101f, 14, 5}, {-2.303835f, 15, 5},
                {-2.199115f, 15, 6}, {-2.111848f, 16, 6}, {-2.024582f, 16, 7},
                {-1.954769f, 17, 7}, {-1.797689f, 17, 8}, {-1.745329f, 18, 8},
                {-1.413717f, 18, 9}, {-1.204277f, 0, 9},  {-0.453786f, 0, 10},
                {-0.279253f, 1, 10}, {0.087266f, 1, 11},  {0.244346f, 2, 11},
                {0.401426f, 2, 12},  {0.471239f, 3, 12},  {0.558505f, 3, 13},
                {0.628319f, 4, 13},  {0.698132f, 4, 14},  {0.750492f, 5, 14},
                {0.837758f, 5, 15},  {0.942478f, 6, 15},  {1.029744f, 6, 16},
                {1.117011f, 7, 16},  {1.186824f, 7, 17},  {1.343904f, 8, 17},
                {1.396263f, 8, 18},  {1.727876f, 9, 18},  {1.937315f, 9, 0},
                {2.687807f, 10, 0},  {2.86234f, 10, 1},   {3.141593f, 11, 1}});
const std::vector<BrushIndexesForAngles> kDirectionsD =
    directions({{-2.373648f, 11, 3},
                {-2.356194f, 1, 8},
                {-0.802851f, 1, 9},
                {-0.785398f, 2, 10},
                {0.767945f, 3, 11},
                {0.785398f, 4, 1},
                {2.338741f, 9, 1},
                {2.356194f, 10, 2},
                {3.141593f, 11, 3}});
const std::vector<BrushIndexesForAngles> kDirectionsE =
    directions({{-2.970406f, 6, 16}, {-2.885237f, 7, 17}, {-2.838945f, 8, 18},
                {-2.804655f, 9, 19}, {-2.772938f, 10, 0}, {-2.73696f, 11, 1},
                {-2.685384f, 12, 2}, {-2.580484f, 13, 3}, {-2.103035f, 14, 4},
                {-0.122896f, 15, 5}, {0.171187f, 16, 6},  {0.256356f, 17, 7},
                {0.302648f, 18, 8},  {0.336938f, 19, 9},  {0.368654f, 0, 10},
                {0.404632f, 1, 11},  {0.456208f, 2, 12},  {0.561108f, 3, 13},
                {1.038557f, 4, 14},  {3.018697f, 5, 15},  {3.141593f, 6, 16}});
const std::vector<BrushIndexesForAngles> kDirectionsF =
    directions({{-1.58825f, 2, 0},
                {-1.570796f, 3, 0},
                {-0.017453f, 3, 1},
                {0.0f, 0, 1},
                {1.570796f, 0, 2},
                {3.141593f, 1, 3}});

const BrushTable kFeltPen{kNibB, kDirectionsB, 3};
const BrushTable kFountainPen{kNibC, kDirectionsC, 0};
const BrushTable kCalligraphicQuill{kNibD, kDirectionsD, 0};
const BrushTable kCalligraphicBrush{kNibA, kDirectionsA, 1};
const BrushTable kQalam{kNibD, kDirectionsD, 2};
const BrushTable kHighlighter{kNibE, kDirectionsE, 4};
const BrushTable kSquare{kNibF, kDirectionsF, 4};

} // namespace

const std::map<int, std::reference_wrapper<const BrushTable>> brushTables = {
    {0, kFeltPen},
    {1, kFountainPen},
    {2, kCalligraphicQuill},
    {3, kCalligraphicBrush},
    {4, kQalam},
    {5, kHighlighter},
    {6, kSquare},
};

} // namespace atk::core

// The ink's piece tree: retained items keyed by the interval of ink they showed, as an AVL tree of
// non-overlapping intervals whose bounds compare as 64-bit numbers.
#include "avl.h"
#include "ink_object.h"

namespace ink {
namespace {

bool overlaps(const Piece* piece, uint64_t from, uint64_t to) { return piece->from <= to && from <= piece->to; }

}  // namespace

uint64_t positionKey(const InkPosition& position) {
  uint64_t key;
  std::memcpy(&key, &position, sizeof key);
  return key;
}

Piece* PieceTree_findOrInsert(Context* context, Ink* ink, uint64_t from, uint64_t to, uint8_t* created) {
  if (created) *created = 0;
  AvlPath<Piece> path;
  for (Piece* piece = ink->pieceTree; piece;) {
    if (overlaps(piece, from, to)) return piece;
    const bool right = from >= piece->from;
    if (!path.push(piece, right)) {
      report(context, QE_LIMIT_EXCEEDED);
      return nullptr;
    }
    piece = right ? piece->right : piece->left;
  }
  auto* fresh = static_cast<Piece*>(services(context)->memory->allocateArray(context, sizeof(Piece), 1));
  if (!fresh) return nullptr;
  fresh->from = from;
  fresh->to = to;
  *avlSlot(ink->pieceTree, path, path.depth) = fresh;
  ++ink->pieceTreeSize;
  avlInsertFixup(ink->pieceTree, path);
  if (created) *created = 1;
  return fresh;
}

Piece* PieceTree_remove(Context*, Ink* ink, uint64_t from, uint64_t to) {
  AvlPath<Piece> path;
  Piece* piece = ink->pieceTree;
  while (piece && !overlaps(piece, from, to)) {
    const bool right = from >= piece->from;
    if (!path.push(piece, right)) return nullptr;
    piece = right ? piece->right : piece->left;
  }
  if (!piece) return nullptr;
  avlUnlink(ink->pieceTree, path, piece);
  --ink->pieceTreeSize;
  return piece;
}

}  // namespace ink

#pragma once
// Atomic loads and stores of a plain word (a pointer or an integer) whose
// declared type must stay as it is, such as an exported data symbol that a
// host may read or write by name. Every access of such a word inside the
// library goes through these, so a writer on one thread and readers on others
// never race. Any thread.

namespace VORBUtils {

template <typename Word>
Word LoadAtomically(const Word& word) {
  return __atomic_load_n(&word, __ATOMIC_ACQUIRE);
}

template <typename Word>
void StoreAtomically(Word& word, Word value) {
  __atomic_store_n(&word, value, __ATOMIC_RELEASE);
}

}  // namespace VORBUtils

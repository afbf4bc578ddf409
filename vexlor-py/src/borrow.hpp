// Per-object borrow flag. Methods that change an object take its exclusive
// borrow; readers take a shared one. A conflicting request is refused at once
// with RuntimeError instead of waiting: conflicts can only arise while a
// render runs with the interpreter lock released, or while an argument
// conversion calls back into Python code that reaches the same object. The
// flag is only touched with the interpreter lock held, so it needs no atomics.
#pragma once

#include "errors.hpp"

namespace vexlor_py {

class BorrowFlag {
public:
    bool shared_in_force() const { return state_ > 0; }
    bool exclusive_in_force() const { return state_ < 0; }

private:
    friend class SharedBorrow;
    friend class ExclusiveBorrow;
    int state_ = 0;  // > 0: that many shared borrows; -1: one exclusive borrow
};

// Holds a shared borrow for its lifetime; RuntimeError when an exclusive one is in force.
class SharedBorrow {
public:
    explicit SharedBorrow(BorrowFlag& flag) : flag_(flag) {
        if (flag_.state_ < 0) runtime_error("object is being changed by another call; try again when it is done");
        ++flag_.state_;
    }
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
    ~SharedBorrow() { --flag_.state_; }

private:
    BorrowFlag& flag_;
};

// Holds the exclusive borrow for its lifetime; RuntimeError when any other borrow is in force.
class ExclusiveBorrow {
public:
    explicit ExclusiveBorrow(BorrowFlag& flag) : flag_(flag) {
        if (flag_.state_ != 0) runtime_error("object is in use by another call; try again when it is done");
        flag_.state_ = -1;
    }
    ExclusiveBorrow(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
    ~ExclusiveBorrow() { flag_.state_ = 0; }

private:
    BorrowFlag& flag_;
};

}  // namespace vexlor_py

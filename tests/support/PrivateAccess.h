// Reaching a private member from a test, for state that no operation exposes (the dialog's mode
// value, the view component's mode flag). An explicit instantiation may name a private member;
// the friend function it defines hands the member pointer out.
#pragma once

namespace private_access {

template <typename Tag, typename Tag::type Member>
struct Grant {
    friend typename Tag::type Reach(Tag) { return Member; }
};

}  // namespace private_access

// Declares private_access::Tag for Class::member of type Type and grants it:
// object.*Reach(private_access::Tag{}) is then the member. Used at global scope.
#define TESSALY_PRIVATE_MEMBER(Tag, Class, Type, member) \
    namespace private_access {                           \
    struct Tag {                                         \
        using type = Type Class::*;                      \
        friend type Reach(Tag);                          \
    };                                                   \
    }                                                    \
    template struct private_access::Grant<private_access::Tag, &Class::member>

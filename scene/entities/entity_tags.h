// Tags in the free text of entities ("{GroupLength}", "{LengthBind:100;2}"): the text routines that
// the size rules of groups and parts and both renderers share. Tags compare ignoring the case of
// ASCII letters, and "HEIGHT" counts as "LENGTH".
#pragma once

#include <string>
#include <string_view>

namespace quorix {

class TEntity;

// The text upper-cased (ASCII letters), every "HEIGHT" replaced by "LENGTH".
std::string NormalizeSizeTagText(std::string_view text);
// Whether the tag occurs in the text, both upper-cased.
bool TextHasTag(std::string_view tag, std::string_view text);
// The pair of numbers written after the key in the normalised text, up to the next "}": a and b
// separated by ";" or ":", each with "." or "," as its decimal separator. False when the key, the
// "}", the separator or either number is missing.
bool ParseTagPair(std::string_view key, std::string_view text, long double& a, long double& b);
// The text without any "@", "{" or "}".
std::string StripTagSigns(std::string_view text);
// Whether the entity's free text carries the tag, or else its property named by the tag without
// its signs ("@FaceNormals@" -> "FaceNormals") is "1".
bool EntityHasTag(std::string_view tag, TEntity& entity);
// A number of a property text written with either "." or "," as its decimal separator (the first
// of each counts); 0 when the text is no number.
double ParseLocaleFloat(std::string_view text);

}  // namespace quorix

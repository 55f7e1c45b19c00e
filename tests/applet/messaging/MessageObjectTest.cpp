/*
 * Checks the conversions between the flat MessageStruct and MessageObject, how copies and
 * assignments treat the converted structure, and which structures count as valid. The tests start
 * from SampleStruct or a default object, change what they are about, and look at the result
 * through the pointer that convertToMessageStruct returns. That pointer leads to a buffer
 * belonging to the object, so a second conversion refills it and earlier pointers show the new
 * values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "applet/messaging/MessageObject.h"

namespace {

MessageStruct SampleStruct(int32_t version, const char* requestID) {
  MessageStruct s;
  std::memset(&s, 0, sizeof s);
  s.version = version;
  s.targetType = "Applet";
  s.targetID = "target-id";
  s.targetVersion = "1.0";
  s.targetInstanceID = "target-instance";
  s.sourceID = "source-id";
  s.sourceVersion = "2.0";
  s.sourceInstanceID = "source-instance";
  s.message = "OpenSession";
  s.xmlData = "<zelArgs><a>&amp;</a></zelArgs>";
  // Each of the four flags is the opposite of what a default MessageObject converts to, so a flag
  // lost on the way would show.
  s.isAsync = 1;
  s.enableLog = 0;
  s.mainThread = 1;
  s.requestID = requestID;
  s.isMsgExternal = 1;
  return s;
}

}  // namespace

TEST(MessageObject, SurvivesStructToObjectToStructWithEveryTextAndFlag) {
  MessageStruct in = SampleStruct(2, "request-7");
  MessageObject object(in);
  const MessageStruct* out = object.convertToMessageStruct();
  EXPECT_EQ(out->version, 2);
  // Member pointers let one loop check all ten texts for equal contents at a different address.
  const char* MessageStruct::*texts[] = {
      &MessageStruct::targetType,       &MessageStruct::targetID, &MessageStruct::targetVersion,
      &MessageStruct::targetInstanceID, &MessageStruct::sourceID, &MessageStruct::sourceVersion,
      &MessageStruct::sourceInstanceID, &MessageStruct::message,  &MessageStruct::xmlData,
      &MessageStruct::requestID};
  for (auto field : texts) {
    EXPECT_STREQ(out->*field, in.*field);
    EXPECT_NE(out->*field, in.*field) << "texts are copies, not the host's pointers";
  }
  EXPECT_EQ(out->isAsync, 1);
  EXPECT_EQ(out->enableLog, 0);
  EXPECT_EQ(out->mainThread, 1);
  EXPECT_EQ(out->isMsgExternal, 1);
  // The gaps between the flags and their neighbours must be zero too. Each loop starts one byte
  // past a flag, taking the flag itself as one byte, and runs to the next member or the end of the
  // structure.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(out);
  for (size_t i = offsetof(MessageStruct, mainThread) + 1; i < offsetof(MessageStruct, requestID);
       ++i)
    EXPECT_EQ(bytes[i], 0) << "padding byte " << i;
  for (size_t i = offsetof(MessageStruct, isMsgExternal) + 1; i < sizeof(MessageStruct); ++i)
    EXPECT_EQ(bytes[i], 0) << "padding byte " << i;
}

TEST(MessageObject, VersionBelowTwoMeansNoRequestId) {
  // The last value is the smallest int32_t, written as a subtraction because 2147483648 does not
  // fit an int. The request ID is non-null in each case and must still be dropped.
  for (int32_t version : {1, 0, -1, -2147483647 - 1}) {
    MessageStruct in = SampleStruct(version, "ignored");
    MessageObject object(in);
    EXPECT_EQ(object.requestID, "") << version;
    EXPECT_STREQ(object.convertToMessageStruct()->requestID, "") << version;
  }
}

TEST(MessageObject, VersionTwoWithNullRequestIdReadsAsEmpty) {
  MessageStruct in = SampleStruct(2, nullptr);
  MessageObject object(in);
  EXPECT_EQ(object.requestID, "");
  EXPECT_TRUE(MessageObject::IsValidMessageStruct(&in));
}

TEST(MessageObject, DefaultObjectConvertsToVersionTwoInvalidWithLoggingOn) {
  MessageObject object;
  const MessageStruct* out = object.convertToMessageStruct();
  EXPECT_EQ(out->version, 2);
  EXPECT_STREQ(out->targetType, "Invalid");
  for (const char* text :
       {out->targetID, out->targetVersion, out->targetInstanceID, out->sourceID, out->sourceVersion,
        out->sourceInstanceID, out->message, out->xmlData, out->requestID}) {
    // Stops at a null pointer, since the texts of a default object must be empty but present.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
  EXPECT_EQ(out->enableLog, 1);
  EXPECT_EQ(out->isAsync, 0);
  EXPECT_EQ(out->mainThread, 0);
  EXPECT_EQ(out->isMsgExternal, 0);
}

TEST(MessageObject, ACopyConvertsIndependently) {
  MessageStruct in = SampleStruct(2, "r");
  MessageObject original(in);
  const MessageStruct* originalStruct = original.convertToMessageStruct();
  MessageObject copy(original);
  const MessageStruct* copyStruct = copy.convertToMessageStruct();
  EXPECT_NE(copyStruct, originalStruct);
  copy.message = "Changed";
  // Converting again refills the copy's buffer, so copyStruct shows "Changed" while the original's
  // structure keeps its text.
  copy.convertToMessageStruct();
  EXPECT_STREQ(originalStruct->message, "OpenSession");
  EXPECT_STREQ(copyStruct->message, "Changed");

  MessageObject assigned;
  // Taken before the assignment, so the check below can show that the buffer neither moves nor is
  // replaced by that of the source.
  const MessageStruct* ownBuffer = assigned.convertToMessageStruct();
  assigned = original;
  EXPECT_EQ(assigned.convertToMessageStruct(), ownBuffer) << "assignment keeps the target's buffer";
  EXPECT_STREQ(ownBuffer->message, "OpenSession");
  EXPECT_EQ(assigned.requestID, "r");
}

TEST(MessageObject, ValidityNeedsTheStructureAndItsNineTexts) {
  EXPECT_FALSE(MessageObject::IsValidMessageStruct(nullptr));
  const char* MessageStruct::*required[] = {
      &MessageStruct::targetType,       &MessageStruct::targetID, &MessageStruct::targetVersion,
      &MessageStruct::targetInstanceID, &MessageStruct::sourceID, &MessageStruct::sourceVersion,
      &MessageStruct::sourceInstanceID, &MessageStruct::message,  &MessageStruct::xmlData};
  for (auto field : required) {
    MessageStruct in = SampleStruct(2, "r");
    in.*field = nullptr;
    EXPECT_FALSE(MessageObject::IsValidMessageStruct(&in));
  }
  // A null request ID does not make a structure invalid, as it is not one of the nine texts.
  MessageStruct in = SampleStruct(1, nullptr);
  EXPECT_TRUE(MessageObject::IsValidMessageStruct(&in));
}

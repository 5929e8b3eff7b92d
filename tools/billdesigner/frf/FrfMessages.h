#pragma once

#include <QString>

// What the hotel's staff are told when a bill template cannot be opened or saved, all in one
// place. Byte positions count from 0, as a hex viewer shows them; page numbers count from 0, as
// the file numbers its pages.
namespace frf {

namespace messages {

// Opening.
inline constexpr char kEmptyFile[] = "帐单文件是空的";
inline constexpr char kVersion[] = "帐单文件版本不支持：%1（只能打开 21 至 23 版的帐单文件）";
inline constexpr char kCutShort[] = "帐单文件已损坏：内容不完整（文件只有 %1 字节）";
inline constexpr char kUnknownTag[] = "帐单文件已损坏：第 %1 字节处的记录类型 %2 无法识别";
inline constexpr char kUnknownClass[] = "帐单文件中有不认识的对象“%1”（第 %2 字节处），不能打开";
inline constexpr char kOle[] =
    "帐单文件中有 OLE 对象（第 %1 字节处），它的数据没有长度，无法读取，不能打开";
inline constexpr char kOffsetBack[] =
    "帐单文件已损坏：第 %1 字节处%2的结束位置 %3 指向本记录之前或之内";
inline constexpr char kOffsetPastEnd[] =
    "帐单文件已损坏：第 %1 字节处%2的结束位置 %3 超出文件末尾（文件只有 %4 字节）";
inline constexpr char kNoSuchPage[] =
    "帐单文件已损坏：第 %1 字节处的对象放在第 %2 页上，而文件只有 %3 页";
inline constexpr char kNoSuchSubReportPage[] =
    "帐单文件已损坏：第 %1 字节处的子报表指向第 %2 页，而文件只有 %3 页";
inline constexpr char kAbsurdCount[] = "帐单文件已损坏：第 %1 字节处的数量 %2 大于剩下的字节数 %3";
inline constexpr char kBadSeparator[] = "帐单文件已损坏：第 %1 字节处应为分隔字节 %2，实为 %3";
inline constexpr char kMissing[] = "帐单文件不存在：%1";
inline constexpr char kUnreadable[] = "帐单文件无法读取：%1（%2）";
inline constexpr char kIsFolder[] = "这是一个文件夹";

// The things a refusal names.
inline constexpr char kPicture[] = "图片";
inline constexpr char kRichText[] = "RTF 文本";

// Saving.
inline constexpr char kTooLong[] = "帐单无法保存：%1长 %2 字节，这一版的帐单文件最多只能存 %3 字节";
inline constexpr char kTooManyLines[] =
    "帐单无法保存：一段文字有 %1 行，这一版的帐单文件最多只能存 %2 行";
inline constexpr char kSaveNoSuchPage[] = "帐单无法保存：有对象放在第 %1 页上，而帐单只有 %2 页";
inline constexpr char kSaveNoSuchSubReportPage[] =
    "帐单无法保存：有子报表指向第 %1 页，而帐单只有 %2 页";
inline constexpr char kSaveWrongClass[] = "帐单无法保存：对象“%1”的类型与它的内容不符";
inline constexpr char kZeroByte[] = "帐单无法保存：%1中有 0 字节，这一版的帐单文件存不下";
inline constexpr char kUnstorable[] =
    "帐单无法保存：对象“%1”的%2中有帐单文件（GBK 编码）存不下的字符“%3”，请改用其他字符";
inline constexpr char kSaveFailed[] = "帐单文件无法保存：%1（%2），原文件没有改动";
inline constexpr char kBackupFailed[] = "帐单文件的备份 %1 无法保存（%2），原文件没有改动";

// The things a save refusal names.
inline constexpr char kAText[] = "一段文字";
inline constexpr char kAVariableText[] = "一个变量的名称或字段";
inline constexpr char kItsText[] = "文字";
inline constexpr char kItsFontName[] = "字体名称";

}  // namespace messages

inline QString Message(const char* pattern) {
  return QString::fromUtf8(pattern);
}

}  // namespace frf

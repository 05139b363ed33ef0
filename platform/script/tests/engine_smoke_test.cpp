/*
 * Runs two short scripts and compares everything they write, with the lines joined by "|".
 */
#include "ScriptTestUtil.h"

using scripttest::run;

TEST(Smoke, Hello)
{
    EXPECT_EQ(run(u"begin WriteLn('hello'); WriteLn(IntToStr(1 + 2 * 3)); end."_qs), u"hello|7"_qs);
}

TEST(Smoke, BenchLoop)
{
    // The terms 2i + 3 add up to 1000000 * 1000004, which leaves 1000000 modulo 1000003; 10000
    // full strings of 100 characters give the other 1000000.
    EXPECT_EQ(run(uR"(
function Mix(a, b: Integer): Integer;
begin
  Result := a * 2 + b;
end;
var
  i, sum, total: Integer;
  s: String;
begin
  sum := 0;
  total := 0;
  s := '';
  for i := 1 to 1000000 do
  begin
    sum := (sum + Mix(i, 3)) mod 1000003;
    s := s + Chr(65 + i mod 26);
    if Length(s) >= 100 then
    begin
      total := total + Length(s);
      s := '';
    end;
  end;
  WriteLn(IntToStr(sum + total));
end.
)"_qs), u"2000000"_qs);
}

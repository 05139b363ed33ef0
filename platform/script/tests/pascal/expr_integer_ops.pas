program ExprIntegerOps;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var a, b: Integer; big: Int64;
begin
  a := 17; b := 5;
  WriteLn(IntToStr(a + b) + ' ' + IntToStr(a - b) + ' ' + IntToStr(a * b) + ' ' + IntToStr(a div b) + ' ' + IntToStr(a mod b));
  a := -17;
  WriteLn(IntToStr(a div b) + ' ' + IntToStr(a mod b) + ' ' + IntToStr(a div -b) + ' ' + IntToStr(a mod -b));
  WriteLn(IntToStr(a and $FF) + ' ' + IntToStr(a or 3) + ' ' + IntToStr(a xor 5));
  WriteLn(IntToStr(Abs(a)) + ' ' + IntToStr(Sqr(b)) + ' ' + BoolToStr(Odd(a), True));
  big := 3000000000;
  WriteLn(IntToStr(big * 3) + ' ' + IntToStr(big div 7));
  WriteLn(IntToStr(High(Integer)) + ' ' + IntToStr(Low(Integer)) + ' ' + IntToStr(High(Int64)));
  WriteLn(IntToStr(Succ(b)) + ' ' + IntToStr(Pred(b)));
end.

program ExprShifts;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i: Integer; b: Byte; c: Cardinal; k: Int64;
begin
  i := -8;
  WriteLn(IntToStr(i shr 1) + ' ' + IntToStr(i shl 1));
  i := 1;
  WriteLn(IntToStr(i shl 31) + ' ' + IntToStr(i shl 40));
  b := 200;
  WriteLn(IntToStr(b shl 4) + ' ' + IntToStr(b shr 1));
  c := 4000000000;
  WriteLn(IntToStr(c shl 1) + ' ' + IntToStr(c shr 1));
  k := -8;
  WriteLn(IntToStr(k shr 1) + ' ' + IntToStr(k shl 2));
  WriteLn(IntToStr(1 shl 40) + ' ' + IntToStr($FF shr 4));
  i := -1;
  WriteLn(IntToStr(i shr 28));
end.

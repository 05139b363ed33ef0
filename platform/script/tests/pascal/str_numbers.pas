program StrNumbers;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(IntToStr(12345) + ' ' + IntToStr(-7) + ' ' + IntToHex(255, 4) + ' ' + IntToHex(48879, 1));
  WriteLn(IntToStr(StrToInt('42') + 1) + ' ' + IntToStr(StrToInt('-17')) + ' ' + IntToStr(StrToInt('$1F')));
  WriteLn(IntToStr(StrToIntDef('x', -1)) + ' ' + IntToStr(StrToIntDef(' 5', -1)) + ' ' + IntToStr(StrToInt64('9000000000')));
  WriteLn(FloatToStr(StrToFloat('3.25')) + ' ' + FloatToStr(StrToFloatDef('abc', 1.5)) + ' ' + FloatToStr(StrToFloat('1e3')));
  WriteLn(BoolToStr(StrToBool('true'), True) + ' ' + BoolToStr(StrToBool('0'), True) + ' ' + BoolToStr(StrToBool('1'), True));
end.

program TextUtils;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;

begin
  WriteLn(IntToStr(LastDelimiter('.', 'file.tar.gz')) + ' ' + IntToStr(LastDelimiter('/\', 'a/b\c')) + ' ' + IntToStr(LastDelimiter('.', 'none')));
  WriteLn(Concat('a', 'b', 'c') + ' ' + Concat('x', IntToStr(1)));
  WriteLn(LeftStr('abcdef', 3) + ' ' + RightStr('abcdef', 2) + ' ' + MidStr('abcdef', 2, 3));
  WriteLn(DupeString('ab', 3) + ' ' + ReverseString('abc'));
  WriteLn(IntToStr(PosEx('a', 'banana', 3)) + ' ' + BoolToStr(StartsText('AB', 'abc'), True) + ' ' + BoolToStr(EndsText('BC', 'abc'), True));
  WriteLn(BoolToStr(AnsiContainsText('Hello', 'ELL'), True) + ' ' + IfThen(True, 'yes', 'no'));
end.

program ConstDecls;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
const
  Size = 10;
  Twice = Size * 2;
  Greeting = 'hi' + '!';
  Ratio = 1 / 4;
  Letter = 'Q';
  Flag = Size > 5;
  Mask = $0F or $30;
begin
  WriteLn(IntToStr(Size) + ' ' + IntToStr(Twice) + ' ' + Greeting + ' ' + FloatToStr(Ratio));
  WriteLn(IntToStr(Ord(Letter)) + ' ' + BoolToStr(Flag, True) + ' ' + IntToStr(Mask));
end.

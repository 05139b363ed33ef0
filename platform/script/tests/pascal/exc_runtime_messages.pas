program ExcRuntimeMessages;
{ The messages of failing routines and operations, in one language. }
{$mode delphi}
{$R+}
uses SysUtils;
var
  i, z: Integer;
  a: array[1..3] of Integer;
  d: TDateTime;
begin
  z := 0;
  try
    i := 10 div z;
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  try
    i := 10 mod z;
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  try
    i := 4;
    a[i] := 1;
  except
    on E: Exception do WriteLn(E.ClassName + ': ' + E.Message);
  end;
  try
    d := EncodeDate(2024, 1, 1) + 0.5;
    WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', d));
    i := StrToInt('12') div (StrToInt('3') - 3);
  except
    on E: EDivByZero do WriteLn(E.ClassName + ': ' + E.Message);
  end;
end.
